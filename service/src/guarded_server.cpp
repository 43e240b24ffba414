#include "guarded_server.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace service {

namespace {

using Clock = std::chrono::steady_clock;

// The connection as httplib reads and writes it, with the limits applied to
// what it delivers: the header bytes of each request are counted up to the
// blank line that ends them, and every wait for bytes ends at the request's
// deadline.
class GuardedStream final : public httplib::Stream {
public:
    GuardedStream(int fd, const ServerLimits &limits) : m_fd(fd), m_limits(limits) {}

    // Waits up to `idle` for the first byte of the next request and starts
    // its deadline and its header count.
    bool nextRequest()
    {
        if (m_pos == m_len && !waitFor(POLLIN, std::chrono::duration_cast<std::chrono::milliseconds>(m_limits.idleTimeout)))
            return false;
        m_deadline = Clock::now() + m_limits.requestTimeout;
        m_headerBytes = 0;
        m_headerEndMatched = 0;
        m_inBody = false;
        return true;
    }

    bool is_readable() const override { return m_pos < m_len || waitFor(POLLIN, untilDeadline()); }
    bool is_writable() const override
    {
        return waitFor(POLLOUT, std::chrono::duration_cast<std::chrono::milliseconds>(m_limits.writeTimeout));
    }

    ssize_t read(char *ptr, size_t size) override
    {
        if (m_pos == m_len) {
            if (!waitFor(POLLIN, untilDeadline()))
                return -1;
            ssize_t n;
            do
                n = ::recv(m_fd, m_buffer.data(), m_buffer.size(), 0);
            while (n < 0 && errno == EINTR);
            if (n <= 0)
                return n;
            m_pos = 0;
            m_len = static_cast<std::size_t>(n);
        }
        const std::size_t n = std::min(size, m_len - m_pos);
        if (!countHeaders(m_buffer.data() + m_pos, n))
            return -1;
        std::memcpy(ptr, m_buffer.data() + m_pos, n);
        m_pos += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char *ptr, size_t size) override
    {
        if (!is_writable())
            return -1;
        ssize_t n;
        do
            n = ::send(m_fd, ptr, size, MSG_NOSIGNAL);
        while (n < 0 && errno == EINTR);
        return n;
    }

    void get_remote_ip_and_port(std::string &ip, int &port) const override { address(true, ip, port); }
    void get_local_ip_and_port(std::string &ip, int &port) const override { address(false, ip, port); }
    socket_t socket() const override { return m_fd; }

private:
    std::chrono::milliseconds untilDeadline() const
    {
        return std::max(std::chrono::milliseconds(0),
                        std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now()));
    }

    bool waitFor(short events, std::chrono::milliseconds timeout) const
    {
        pollfd p{m_fd, events, 0};
        for (;;) {
            const int rc = ::poll(&p, 1, static_cast<int>(timeout.count()));
            if (rc < 0 && errno == EINTR)
                continue;
            return rc > 0 && (p.revents & (events | POLLHUP | POLLERR));
        }
    }

    // False once the request's header bytes pass the limit.
    bool countHeaders(const char *data, std::size_t n)
    {
        static constexpr char kEnd[] = "\r\n\r\n";
        for (std::size_t i = 0; i < n && !m_inBody; ++i) {
            if (++m_headerBytes > m_limits.maxHeaderBytes)
                return false;
            if (data[i] == kEnd[m_headerEndMatched])
                m_inBody = ++m_headerEndMatched == 4;
            else
                m_headerEndMatched = data[i] == '\r' ? 1 : 0;
        }
        return true;
    }

    void address(bool remote, std::string &ip, int &port) const
    {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        const int rc = remote ? ::getpeername(m_fd, reinterpret_cast<sockaddr *>(&addr), &len)
                              : ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&addr), &len);
        if (rc != 0)
            return;
        char host[NI_MAXHOST];
        char serv[NI_MAXSERV];
        if (::getnameinfo(reinterpret_cast<sockaddr *>(&addr), len, host, sizeof host, serv, sizeof serv,
                          NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
            ip = host;
            port = std::atoi(serv);
        }
    }

    int m_fd;
    const ServerLimits &m_limits;
    std::array<char, 4096> m_buffer{};
    std::size_t m_pos = 0;
    std::size_t m_len = 0;
    Clock::time_point m_deadline{};
    std::size_t m_headerBytes = 0;
    int m_headerEndMatched = 0;
    bool m_inBody = false;
};

} // namespace

GuardedServer::GuardedServer(ServerLimits limits) : m_limits(limits)
{
    const int threads = std::max(1, m_limits.threads);
    new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    set_payload_max_length(m_limits.maxBodyBytes);
    set_keep_alive_max_count(1000);
    // Headers and body go out in separate writes: without this the body
    // waits for the client's delayed acknowledgement (tens of milliseconds).
    set_tcp_nodelay(true);
}

bool GuardedServer::process_and_close_socket(socket_t sock)
{
    bool ok = false;
    {
        GuardedStream stream(sock, m_limits);
        for (int left = 1000; left > 0 && is_running() && stream.nextRequest(); --left) {
            bool closed = false;
            ok = process_request(stream, left == 1, closed, nullptr);
            if (!ok || closed)
                break;
        }
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
}

} // namespace service
