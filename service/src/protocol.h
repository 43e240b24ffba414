#pragma once

#include "device_store.h"

#include <vector>

namespace httplib {
class Server;
}

namespace service {

// The device service as the player speaks it: POST /authenticate,
// /playlists and /playlists/delete, each with the body
// {"data": "<transport text>"}. Answers and errors are described in
// service/README.md. `starters` are the playlists a device seen for the first
// time is given.
void registerProtocolRoutes(httplib::Server &server, DeviceStore &store, std::vector<PlaylistFields> starters);

} // namespace service
