#pragma once

#include "device_store.h"
#include "site.h"

#include <memory>
#include <string>
#include <vector>

namespace httplib {
class Server;
}

namespace service {

struct ServiceOptions {
    std::string databasePath;
    // The playlists a device seen for the first time is given.
    std::vector<PlaylistFields> starters;
    int maxPlaylistsPerDevice = 100;
    SiteOptions site;
};

// The device service: the protocol the player speaks and the web site, over
// one store. vantiro-service runs it on its own server; the devserver mounts
// the same routes beside its stand-ins.
class Service {
public:
    explicit Service(ServiceOptions options);

    bool open(std::string *error);
    void registerRoutes(httplib::Server &server);

    DeviceStore &store() { return m_store; }

private:
    ServiceOptions m_options;
    DeviceStore m_store;
    std::unique_ptr<Site> m_site;
};

// Short texts for refusals made before any route ran (a body or headers too
// large, a malformed request) and, with `logRequests`, one line per request
// on stderr: method, path without its query, status and client. Bodies,
// queries and headers are never written.
void installServerHandlers(httplib::Server &server, bool logRequests, bool trustProxy);

// "TYPE,NAME,URL" (TYPE "general" or "xc"; the URL may hold commas) as a
// starter playlist; false when it is not of that form.
bool parseStarterPlaylist(const std::string &text, PlaylistFields *out);

} // namespace service
