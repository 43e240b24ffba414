#pragma once

#include "client_address.h"
#include "storage.h"
#include "rate_limiter.h"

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
//
// Each client address may make `requests` of them, and register new devices
// at `registrations`; beyond, 429 with Retry-After.
struct ProtocolLimits {
    RateLimiter &requests;
    RateLimiter &registrations;
    const TrustedProxies &proxies;
};
void registerProtocolRoutes(httplib::Server &server, Storage &store, std::vector<PlaylistFields> starters,
                            ProtocolLimits limits);

} // namespace service
