#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace service {

struct ServerLimits {
    std::size_t maxHeaderBytes = 16 * 1024; // request line and headers
    std::size_t maxBodyBytes = 64 * 1024;
    // A whole request (line, headers and body) must arrive within this time
    // from its first byte, however slowly its bytes trickle in.
    std::chrono::seconds requestTimeout{10};
    // How long a connection may wait for the first byte of its next request
    // (a new connection for its first).
    std::chrono::seconds idleTimeout{5};
    // How long an answer may take to leave.
    std::chrono::seconds writeTimeout{10};
    // Requests handled at the same time. Connections waiting for bytes hold none.
    int threads = 16;
    // Connections one client address may hold open; beyond it new ones are
    // answered 429 and closed. Addresses in `uncappedAddresses` (the
    // proxies in front) are not counted.
    int maxConnectionsPerClient = 128;
    std::vector<std::string> uncappedAddresses;
    // Connections held open in all. When full, the connection idle longest
    // makes way for a new one.
    int maxConnections = 8192;
};

// An HTTP server that bounds what one connection may cost. One thread waits
// on every open connection and collects each request's bytes; only a request
// that has fully arrived goes to a worker thread, so connections that are
// slow, idle or kept alive between requests hold no worker and cannot keep
// the others waiting. Headers beyond maxHeaderBytes end in 400, bodies beyond
// maxBodyBytes in 413; a request not in within requestTimeout, a connection
// idle for idleTimeout and an answer not taken within writeTimeout are dropped.
class GuardedServer : public httplib::Server {
public:
    explicit GuardedServer(ServerLimits limits = {});
    ~GuardedServer() override;

    // When the request a route handler (or the logger) is running for had
    // fully arrived; for measuring the time to its answer.
    static std::chrono::steady_clock::time_point requestArrived();

    class Reactor;

private:
    bool process_and_close_socket(socket_t sock) override;

    friend class Reactor;
    ServerLimits m_limits;
    std::unique_ptr<Reactor> m_reactor;
};

} // namespace service
