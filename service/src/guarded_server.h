#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>

namespace service {

struct ServerLimits {
    std::size_t maxHeaderBytes = 16 * 1024; // request line and headers
    std::size_t maxBodyBytes = 64 * 1024;
    // A whole request (line, headers and body) must arrive within this time,
    // however slowly its bytes trickle in.
    std::chrono::seconds requestTimeout{10};
    // How long a kept-alive connection may wait for its next request.
    std::chrono::seconds idleTimeout{5};
    std::chrono::seconds writeTimeout{10};
    int threads = 16;
};

// An HTTP server that bounds what one connection may cost: headers beyond
// maxHeaderBytes end in 400, bodies beyond maxBodyBytes in 413, and a request
// that does not arrive within requestTimeout is dropped, so a few slow or
// oversized clients cannot hold the threads that serve everybody else.
class GuardedServer : public httplib::Server {
public:
    explicit GuardedServer(ServerLimits limits = {});

private:
    bool process_and_close_socket(socket_t sock) override;

    ServerLimits m_limits;
};

} // namespace service
