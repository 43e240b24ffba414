#pragma once

#include "client_address.h"
#include "storage.h"
#include "rate_limiter.h"
#include "site.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

namespace httplib {
class Server;
}

namespace service {

// Whether the store answers: one check at a time in a thread of its own, so
// that a store that hangs makes /readyz say so instead of hanging with it.
class Readiness {
public:
    explicit Readiness(Storage &store);
    ~Readiness();
    // Empty when the store answered within `limit`, else why not.
    std::string problem(std::chrono::milliseconds limit);

private:
    void loop();

    Storage &m_store;
    std::mutex m_mutex;
    std::condition_variable m_asked;
    std::condition_variable m_answered;
    unsigned long long m_askedCount = 0;
    unsigned long long m_answeredCount = 0;
    std::string m_problem;
    bool m_stopping = false;
    std::thread m_thread;
};

struct ServiceOptions {
    // The SQLite file, unless a PostgreSQL database is named.
    std::string databasePath;
    // A postgresql:// address (or libpq connection string), and the most
    // connections to hold to it.
    std::string databaseUrl;
    int databaseConnections = 16;
    // The playlists a device seen for the first time is given.
    std::vector<PlaylistFields> starters;
    int maxPlaylistsPerDevice = 100;
    // Per client address: the player's requests, and devices registered.
    RatePolicy deviceRequests{20, 100};
    RatePolicy registrations{0.2, 10};
    SiteOptions site;
};

// The device service: the protocol the player speaks and the web site, over
// one store. vantiro-service runs it on its own server; the devserver mounts
// the same routes beside its stand-ins.
class Service {
public:
    explicit Service(ServiceOptions options);
    ~Service();

    bool open(std::string *error);
    void registerRoutes(httplib::Server &server);

    Storage &store() { return *m_store; }

private:
    ServiceOptions m_options;
    std::unique_ptr<Storage> m_store;
    std::unique_ptr<Site> m_site;
    RateLimiter m_deviceRequests;
    RateLimiter m_registrations;
    std::unique_ptr<Readiness> m_readiness;
};

// Serves the metrics (Prometheus text format) on an address of their own,
// apart from the public one. `listen` is HOST:PORT (port 0 picks a free one).
class MetricsServer {
public:
    MetricsServer();
    ~MetricsServer();
    // The port, or -1 with a line on stderr.
    int start(const std::string &listen);

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
};

// Short texts for refusals made before any route ran (a body or headers too
// large, a malformed request) and, with `logRequests`, one line per request
// on stderr: method, path without its query, status and client. Bodies,
// queries and headers are never written.
void installServerHandlers(httplib::Server &server, bool logRequests, const TrustedProxies &proxies);

// Whether `url` names a PostgreSQL database (postgresql:// or postgres://).
bool isPostgresUrl(const std::string &url);

// "TYPE,NAME,URL" (TYPE "general" or "xc"; the URL may hold commas) as a
// starter playlist; false when it is not of that form.
bool parseStarterPlaylist(const std::string &text, PlaylistFields *out);

} // namespace service
