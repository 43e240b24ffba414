/*
 * Serves HTTP with one epoll thread for waiting and a pool of workers for running requests, in
 * place of a thread per connection. Each accepted socket is queued for the waiting thread, which
 * reads bytes until the framing shows a whole request. It then queues the connection to a worker,
 * which feeds the buffered bytes to the httplib request processor and sends what of the answer the
 * socket takes. The worker hands the connection back, and the waiting thread flushes the rest,
 * lingers or reads the next request. Two mutex-guarded queues and an eventfd carry these
 * hand-overs, while caps per client address and in total, deadlines and a periodic sweep bound
 * what each connection may hold.
 */
#include "guarded_server.h"

#include "metrics.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace service {

namespace {

using Clock = std::chrono::steady_clock;

// Set by a worker just before it runs a request, so requestArrived() means something only on the
// worker thread serving that request.
thread_local Clock::time_point t_requestArrived{};

// On the 1000th request served over one connection, that request is marked last and the connection
// closes after its answer; httplib is given the same count.
constexpr int kRequestsPerConnection = 1000;
// After the last answer on a connection that is closed, what the client
// still sends is read and dropped for this long, so that closing with unread
// bytes does not reset the connection before the client has read the answer.
constexpr auto kLinger = std::chrono::seconds(2);

// Empty on failure, and then `port` is left untouched.
std::string numericAddress(const sockaddr_storage &addr, socklen_t len, int *port)
{
    char host[NI_MAXHOST];
    char serv[NI_MAXSERV];
    if (::getnameinfo(reinterpret_cast<const sockaddr *>(&addr), len, host, sizeof host, serv, sizeof serv,
                      NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return {};
    *port = std::atoi(serv);
    return host;
}

// Lengths are compared first, so the per-character comparison never reads past `b`.
bool equalsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

// Trailing CR is trimmed too, so a header value such as " chunked\r" compares as "chunked".
std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Where the request at the start of `buf` ends, as far as its framing goes.
struct Framing {
    enum State { Incomplete, Complete, HeadersTooLarge, BodyTooLarge } state = Incomplete;
    std::size_t headerEnd = 0; // bytes of the line and headers, blank line included
    std::size_t end = 0;       // bytes of the whole request (Complete)
    // Set from an "Expect: 100-continue" header; tryDispatch then sends the interim answer once
    // the headers are in.
    bool expectContinue = false;
};

// The end of a chunked body starting at `pos`, or 0 while it is incomplete;
// npos when it is malformed or longer than `maxBody`.
std::size_t chunkedEnd(const std::string &buf, std::size_t pos, std::size_t maxBody)
{
    // Running total of chunk data, checked against `maxBody` after each chunk.
    std::size_t body = 0;
    for (;;) {
        const auto lineEnd = buf.find("\r\n", pos);
        if (lineEnd == std::string::npos)
            return buf.size() - pos > 64 ? std::string::npos : 0;
        char *stop = nullptr;
        const std::string sizeText = buf.substr(pos, lineEnd - pos);
        // Chunk sizes are hexadecimal and may be followed by an extension after ';': "1a;x=y"
        // gives 26.
        const unsigned long long size = std::strtoull(sizeText.c_str(), &stop, 16);
        if (stop == sizeText.c_str() || (*stop != '\0' && *stop != ';' && *stop != ' '))
            return std::string::npos;
        pos = lineEnd + 2;
        // The last chunk ends at the next CRLF, or, when trailers follow, at the first blank line
        // after them.
        if (size == 0) {
            if (buf.compare(pos, 2, "\r\n") == 0)
                return pos + 2;
            const auto trailersEnd = buf.find("\r\n\r\n", pos);
            return trailersEnd == std::string::npos ? 0 : trailersEnd + 4;
        }
        body += size;
        if (body > maxBody)
            return std::string::npos;
        // Skips the data and its CRLF without checking those two bytes. For example,
        // "5\r\nhello\r\n0\r\n\r\n" from 0 gives size 5 at 3, then the next line at 10, then the
        // end at 15.
        pos += size + 2;
        // The chunk is not all in yet, so the caller waits for more.
        if (pos > buf.size())
            return 0;
    }
}

Framing frame(const std::string &buf, const ServerLimits &limits)
{
    Framing f;
    // Headers end at the first blank line; until it arrives, only the buffer size can show that
    // they are too large.
    const auto blank = buf.find("\r\n\r\n");
    if (blank == std::string::npos) {
        if (buf.size() > limits.maxHeaderBytes)
            f.state = Framing::HeadersTooLarge;
        return f;
    }
    f.headerEnd = blank + 4;
    if (f.headerEnd > limits.maxHeaderBytes) {
        f.state = Framing::HeadersTooLarge;
        return f;
    }
    std::size_t contentLength = 0;
    bool chunked = false;
    // Starts after the request line and walks the header lines, each ending in CRLF, up to the
    // blank line.
    std::size_t pos = buf.find("\r\n") + 2;
    while (pos < blank) {
        const auto eol = buf.find("\r\n", pos);
        const std::string_view line(buf.data() + pos, eol - pos);
        pos = eol + 2;
        const auto colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string_view name = trim(line.substr(0, colon));
        const std::string_view value = trim(line.substr(colon + 1));
        if (equalsNoCase(name, "Content-Length")) {
            // Anything but digits is left to the request parser to refuse.
            const std::string digits(value);
            contentLength = digits.find_first_not_of("0123456789") == std::string::npos && !digits.empty()
                ? std::strtoull(digits.c_str(), nullptr, 10)
                : 0;
            // Up to 18 digits always fit an unsigned long long; a longer value is forced over the
            // limit so that it cannot wrap. A later Content-Length header overrides an earlier
            // one.
            if (digits.size() > 18)
                contentLength = limits.maxBodyBytes + 1;
        } else if (equalsNoCase(name, "Transfer-Encoding")) {
            // A case-sensitive substring test on the value; once chunked, Content-Length is
            // ignored.
            chunked = value.find("chunked") != std::string_view::npos;
        } else if (equalsNoCase(name, "Expect")) {
            f.expectContinue = equalsNoCase(value, "100-continue");
        }
    }
    if (chunked) {
        const std::size_t end = chunkedEnd(buf, f.headerEnd, limits.maxBodyBytes);
        // npos stands both for an oversized and for a malformed chunked body, so both take the
        // BodyTooLarge path.
        if (end == std::string::npos)
            f.state = Framing::BodyTooLarge;
        else if (end != 0)
            f.state = Framing::Complete, f.end = end;
        return f;
    }
    if (contentLength > limits.maxBodyBytes) {
        f.state = Framing::BodyTooLarge;
        return f;
    }
    // Bytes beyond `end` stay in the buffer as the start of a pipelined request. Headers of 100
    // bytes, Content-Length 20 and 130 bytes buffered give end 120, with 10 bytes left over.
    if (buf.size() >= f.headerEnd + contentLength)
        f.state = Framing::Complete, f.end = f.headerEnd + contentLength;
    return f;
}

// Reading until a request is framed, Working while a worker holds it, Writing while an answer is
// left unsent, then back to Reading, or Lingering when it is to close.
struct Connection {
    enum State { Reading, Working, Writing, Lingering };

    int fd = -1;
    std::string peer;
    int peerPort = 0;
    std::string local;
    int localPort = 0;
    bool capped = true; // counts against its client address

    State state = Reading;
    std::string in;
    std::string out;
    std::size_t outSent = 0;
    std::size_t requestBytes = 0; // of `in`, handed to the worker
    // True once bytes of a next request have arrived. It switches the deadline to requestTimeout
    // and keeps the connection from being evicted.
    bool requestStarted = false;
    bool continueSent = false;
    bool incomplete = false; // handed over without all its bytes: close after the answer
    // Sticky: any reason to end the connection after the current answer.
    bool close = false;
    int served = 0;
    // When the request was queued for a worker; workers publish it through t_requestArrived.
    Clock::time_point arrived{};
    // The sweep drops the connection once this passes, unless a worker holds it.
    Clock::time_point deadline{};
    Clock::time_point lastActive{};
};

// One request as httplib reads it: its bytes, already in. The answer is
// collected and sent by the caller.
class BufferedStream final : public httplib::Stream {
public:
    BufferedStream(Connection &c) : m_c(c) {}

    // Readable only while bytes of the framed request remain; bytes after `requestBytes` belong to
    // the next request.
    bool is_readable() const override { return m_pos < m_c.requestBytes; }
    bool is_writable() const override { return true; }

    ssize_t read(char *ptr, size_t size) override
    {
        if (m_pos >= m_c.requestBytes) {
            m_c.incomplete = true;
            // The parser wanted more than was framed, as when the headers or body were cut at a
            // limit. The answer still goes out, but the connection then closes.
            return -1;
        }
        const std::size_t n = std::min(size, m_c.requestBytes - m_pos);
        std::memcpy(ptr, m_c.in.data() + m_pos, n);
        m_pos += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char *ptr, size_t size) override
    {
        // The "100 Continue" went out while the body was awaited; the
        // parser's own would be a second one.
        static constexpr std::string_view kContinue = "HTTP/1.1 100 ";
        if (m_c.continueSent && std::string_view(ptr, size).substr(0, kContinue.size()) == kContinue) {
            m_c.continueSent = false;
            return static_cast<ssize_t>(size);
        }
        // Nothing reaches the socket here; serve() sends `out` once processing is done.
        m_c.out.append(ptr, size);
        return static_cast<ssize_t>(size);
    }

    void get_remote_ip_and_port(std::string &ip, int &port) const override
    {
        ip = m_c.peer;
        port = m_c.peerPort;
    }
    void get_local_ip_and_port(std::string &ip, int &port) const override
    {
        ip = m_c.local;
        port = m_c.localPort;
    }
    socket_t socket() const override { return m_c.fd; }

private:
    Connection &m_c;
    std::size_t m_pos = 0;
};

} // namespace

// The waiting side (one thread with epoll) and the working side (a pool that
// runs requests that are in). A connection belongs to the waiting thread
// except while a worker has it; the two hand it over through queues.
class GuardedServer::Reactor {
public:
    Reactor(GuardedServer &server, const ServerLimits &limits)
        : m_server(server), m_limits(limits),
          m_uncapped(limits.uncappedAddresses.begin(), limits.uncappedAddresses.end())
    {
        // The eventfd lets other threads interrupt epoll_wait for hand-overs and for stopping.
        m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
        m_wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = m_wake;
        ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake, &ev);
        m_loop = std::thread([this] { loop(); });
        // At least one worker is started, even when `threads` is zero or negative.
        for (int i = 0; i < std::max(1, limits.threads); ++i)
            m_workers.emplace_back([this] { work(); });
    }

    ~Reactor()
    {
        {
            std::lock_guard lock(m_workMutex);
            // Workers are stopped first so that none still holds a connection when the fds are
            // closed below. Queued but unserved requests are abandoned.
            m_stopping = true;
        }
        m_workReady.notify_all();
        for (auto &w : m_workers)
            w.join();
        m_stopped = true;
        // Wakes epoll_wait now rather than after its 200 ms timeout.
        wake();
        m_loop.join();
        for (auto &[fd, c] : m_connections)
            ::close(fd);
        for (int fd : m_incoming)
            ::close(fd);
        ::close(m_wake);
        ::close(m_epoll);
    }

    // Runs on the accepting thread; from here the socket belongs to the reactor, which sets it up
    // on the waiting thread.
    void adopt(int fd)
    {
        {
            std::lock_guard lock(m_handMutex);
            m_incoming.push_back(fd);
        }
        wake();
    }

private:
    void wake()
    {
        const uint64_t one = 1;
        // Each write adds 1 to the eventfd counter, and the loop's read resets it to zero, so many
        // wakes coalesce into one.
        [[maybe_unused]] auto n = ::write(m_wake, &one, sizeof one);
    }

    void loop()
    {
        std::vector<epoll_event> events(256);
        auto nextSweep = Clock::now();
        while (!m_stopped) {
            // The 200 ms timeout bounds how late m_stopped and the sweep are noticed when nothing
            // else happens.
            const int n = ::epoll_wait(m_epoll, events.data(), static_cast<int>(events.size()), 200);
            for (int i = 0; i < n; ++i) {
                const int fd = events[static_cast<std::size_t>(i)].data.fd;
                if (fd == m_wake) {
                    uint64_t count;
                    [[maybe_unused]] auto r = ::read(m_wake, &count, sizeof count);
                    continue;
                }
                const auto it = m_connections.find(fd);
                // Looking up by fd skips events of a connection dropped earlier in the same batch;
                // new fds enter the map only after the batch, in takeHandOvers. Working
                // connections are left to their worker.
                if (it != m_connections.end() && it->second->state != Connection::Working)
                    onReady(*it->second, events[static_cast<std::size_t>(i)].events);
            }
            takeHandOvers();
            const auto now = Clock::now();
            if (now >= nextSweep) {
                sweep(now);
                nextSweep = now + std::chrono::milliseconds(200);
            }
        }
    }

    void takeHandOvers()
    {
        std::vector<int> incoming;
        std::vector<Connection *> returned;
        {
            std::lock_guard lock(m_handMutex);
            // Swapping keeps the lock short; accepting and finishing answers run without it.
            incoming.swap(m_incoming);
            returned.swap(m_returned);
        }
        for (int fd : incoming)
            accept(fd);
        for (Connection *c : returned)
            afterWork(*c);
    }

    void accept(int fd)
    {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        auto c = std::make_unique<Connection>();
        c->fd = fd;
        if (::getpeername(fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
            c->peer = numericAddress(addr, len, &c->peerPort);
        len = sizeof addr;
        if (::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
            c->local = numericAddress(addr, len, &c->localPort);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        c->capped = !m_uncapped.count(c->peer);

        // At the per-address cap, a ready-made 429 is sent once without waiting, and the socket is
        // closed.
        if (c->capped && m_perClient[c->peer] >= m_limits.maxConnectionsPerClient) {
            static const std::string kRefusal = [] {
                const std::string body = "Too many connections from this address\n";
                return "HTTP/1.1 429 Too Many Requests\r\nContent-Type: text/plain; charset=utf-8\r\n"
                       "Retry-After: 1\r\nConnection: close\r\nContent-Length: "
                    + std::to_string(body.size()) + "\r\n\r\n" + body;
            }();
            [[maybe_unused]] auto n = ::send(fd, kRefusal.data(), kRefusal.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            ::close(fd);
            Metrics::instance().rateLimited(Metrics::Limit::Connections);
            return;
        }
        // At the total cap, room is made by evicting an idle connection; when none is idle, the
        // new socket is closed without an answer.
        if (static_cast<int>(m_connections.size()) >= m_limits.maxConnections && !evictIdlest()) {
            ::close(fd);
            return;
        }
        // Counted only once admitted; drop() undoes this.
        if (c->capped)
            ++m_perClient[c->peer];
        const auto now = Clock::now();
        // Until the first byte arrives, a connection only has idleTimeout.
        c->deadline = now + m_limits.idleTimeout;
        c->lastActive = now;
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLRDHUP;
        ev.data.fd = fd;
        ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &ev);
        m_connections.emplace(fd, std::move(c));
    }

    // Closes the connection waiting longest for a next request; false when
    // every connection is in the middle of one.
    bool evictIdlest()
    {
        Connection *idlest = nullptr;
        for (auto &[fd, c] : m_connections) {
            // Only connections between requests count: lingering ones or reading ones with no
            // bytes of a next request. The one with the oldest lastActive goes.
            if (c->state == Connection::Lingering || (c->state == Connection::Reading && !c->requestStarted)) {
                if (!idlest || c->lastActive < idlest->lastActive)
                    idlest = c.get();
            }
        }
        if (!idlest)
            return false;
        drop(*idlest);
        return true;
    }

    void drop(Connection &c)
    {
        const int fd = c.fd;
        if (c.capped) {
            const auto it = m_perClient.find(c.peer);
            // Counts reaching zero are erased so that the map holds only addresses with open
            // connections.
            if (it != m_perClient.end() && --it->second <= 0)
                m_perClient.erase(it);
        }
        ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, fd, nullptr);
        ::close(fd);
        // Erasing destroys the Connection, so callers must not touch `c` afterwards; every caller
        // returns right after.
        m_connections.erase(fd);
    }

    void interest(Connection &c, uint32_t events)
    {
        epoll_event ev{};
        ev.events = events;
        ev.data.fd = c.fd;
        ::epoll_ctl(m_epoll, EPOLL_CTL_MOD, c.fd, &ev);
    }

    void onReady(Connection &c, uint32_t events)
    {
        if (c.state == Connection::Writing) {
            if (events & (EPOLLERR | EPOLLHUP))
                return drop(c);
            return flush(c);
        }
        // Reading or lingering: take what is there.
        char buf[16 * 1024];
        for (;;) {
            const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
            if (n > 0) {
                // While lingering, input is read only to be discarded until the client closes or
                // the deadline passes.
                if (c.state == Connection::Lingering)
                    continue;
                if (!c.requestStarted) {
                    c.requestStarted = true;
                    // The deadline is not moved by later bytes, so the whole request must arrive
                    // within requestTimeout of its first byte.
                    c.deadline = Clock::now() + m_limits.requestTimeout;
                }
                c.in.append(buf, static_cast<std::size_t>(n));
                // Enough to decide; the rest waits in the socket.
                if (c.in.size() > m_limits.maxHeaderBytes + m_limits.maxBodyBytes)
                    break;
                // A short read means the socket is most likely drained, which saves a recv that
                // would only return EAGAIN.
                if (static_cast<std::size_t>(n) < sizeof buf)
                    break;
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            if (n < 0 && errno == EINTR)
                continue;
            // The client has finished sending: a request that is in is
            // still answered (then the connection ends), else it is gone.
            if (c.state == Connection::Reading && n == 0 && !c.in.empty()) {
                c.close = true;
                break;
            }
            // Errors, end of input while idle or lingering, and end of input with nothing buffered
            // all end the connection.
            return drop(c);
        }
        if (c.state == Connection::Reading)
            tryDispatch(c);
    }

    void tryDispatch(Connection &c)
    {
        // Blank lines before a request line are allowed, and skipped.
        const auto start = c.in.find_first_not_of("\r\n");
        c.in.erase(0, start == std::string::npos ? c.in.size() : start);
        const Framing f = frame(c.in, m_limits);
        switch (f.state) {
        case Framing::Incomplete:
            // The client has stopped sending, so this request can never be completed.
            if (c.close)
                return drop(c);
            if (f.headerEnd != 0 && f.expectContinue && !c.continueSent) {
                static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
                // Sent once the headers are in and without waiting; the client then sends the
                // body. The flag makes BufferedStream drop the parser's own copy.
                [[maybe_unused]] auto n = ::send(c.fd, kContinue.data(), kContinue.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                c.continueSent = true;
            }
            return;
        case Framing::Complete:
            c.requestBytes = f.end;
            break;
        case Framing::HeadersTooLarge:
        case Framing::BodyTooLarge:
            // What has arrived goes to the parser, which answers 400 or
            // 413; the connection ends after the answer.
            // Headers are cut at the limit, so that the parser sees them unfinished.
            c.requestBytes = f.state == Framing::BodyTooLarge ? f.headerEnd : std::min(c.in.size(), m_limits.maxHeaderBytes);
            c.close = true;
            break;
        }
        c.state = Connection::Working;
        c.arrived = Clock::now();
        // The state and interest change before queueing, so the waiting thread ignores the socket
        // while a worker owns the connection.
        interest(c, 0);
        {
            std::lock_guard lock(m_workMutex);
            m_work.push_back(&c);
        }
        m_workReady.notify_one();
    }

    void work()
    {
        for (;;) {
            Connection *c = nullptr;
            {
                std::unique_lock lock(m_workMutex);
                m_workReady.wait(lock, [this] { return m_stopping || !m_work.empty(); });
                // Stopping wins even when work is queued.
                if (m_stopping)
                    return;
                c = m_work.front();
                m_work.pop_front();
            }
            serve(*c);
            {
                std::lock_guard lock(m_handMutex);
                // The connection goes back to the waiting thread, which alone may change its state
                // and interest.
                m_returned.push_back(c);
            }
            wake();
        }
    }

    // In a worker: runs the request and sends what of the answer the socket takes now.
    void serve(Connection &c)
    {
        BufferedStream stream(c);
        t_requestArrived = c.arrived;
        bool closed = false;
        // A last request makes httplib answer with the connection closing: one already marked to
        // close, the 1000th, or one arriving while the server stops.
        const bool last = c.close || ++c.served >= kRequestsPerConnection || !m_server.is_running();
        const bool ok = m_server.process_request(stream, last, closed, nullptr);
        c.close = c.close || last || closed || !ok || c.incomplete;
        // Only the served bytes are removed; a pipelined next request stays at the front of `in`.
        c.in.erase(0, c.requestBytes);
        c.requestBytes = 0;
        c.continueSent = false;
        c.outSent = 0;
        // Sends until the socket would block or fails. The rest is left for the waiting thread,
        // where flush() meets a lasting error and drops the connection.
        while (c.outSent < c.out.size()) {
            const ssize_t n = ::send(c.fd, c.out.data() + c.outSent, c.out.size() - c.outSent, MSG_NOSIGNAL);
            if (n > 0)
                c.outSent += static_cast<std::size_t>(n);
            else if (n < 0 && errno == EINTR)
                continue;
            else
                break;
        }
    }

    // In the waiting thread: a connection back from its worker.
    void afterWork(Connection &c)
    {
        const auto now = Clock::now();
        c.lastActive = now;
        // Part of the answer is unsent, so the connection waits for writability under
        // writeTimeout.
        if (c.outSent < c.out.size()) {
            c.state = Connection::Writing;
            c.deadline = now + m_limits.writeTimeout;
            interest(c, EPOLLOUT);
            return;
        }
        finishAnswer(c);
    }

    void flush(Connection &c)
    {
        while (c.outSent < c.out.size()) {
            const ssize_t n = ::send(c.fd, c.out.data() + c.outSent, c.out.size() - c.outSent, MSG_NOSIGNAL);
            if (n > 0)
                c.outSent += static_cast<std::size_t>(n);
            else if (n < 0 && errno == EINTR)
                continue;
            else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            else
                return drop(c);
        }
        finishAnswer(c);
    }

    void finishAnswer(Connection &c)
    {
        c.out.clear();
        c.outSent = 0;
        const auto now = Clock::now();
        // Closing only the write side ends the answer for the client; reads continue under kLinger
        // so that unread input does not reset the connection.
        if (c.close) {
            ::shutdown(c.fd, SHUT_WR);
            c.state = Connection::Lingering;
            c.in.clear();
            c.deadline = now + kLinger;
            interest(c, EPOLLIN | EPOLLRDHUP);
            return;
        }
        c.state = Connection::Reading;
        // Leftover pipelined bytes already count as a started request, with requestTimeout.
        c.requestStarted = !c.in.empty();
        c.deadline = now + (c.requestStarted ? m_limits.requestTimeout : m_limits.idleTimeout);
        interest(c, EPOLLIN | EPOLLRDHUP);
        // A request sent right behind the last may be in already.
        if (c.requestStarted)
            tryDispatch(c);
    }

    void sweep(Clock::time_point now)
    {
        std::vector<Connection *> late;
        // Dropping is deferred because drop() erases from the map being walked. Working
        // connections are exempt, and afterWork gives them a fresh deadline.
        for (auto &[fd, c] : m_connections)
            if (c->state != Connection::Working && now >= c->deadline)
                late.push_back(c.get());
        for (Connection *c : late)
            drop(*c);
    }

    GuardedServer &m_server;
    const ServerLimits &m_limits;
    const std::unordered_set<std::string> m_uncapped;

    int m_epoll = -1;
    int m_wake = -1;
    // Atomic because the destructor sets it while the waiting thread reads it.
    std::atomic<bool> m_stopped{false};
    std::thread m_loop;
    // Owned by the waiting thread.
    std::unordered_map<int, std::unique_ptr<Connection>> m_connections;
    // Open connections per capped client address.
    std::unordered_map<std::string, int> m_perClient;

    // Guards m_incoming and m_returned, the queues into the waiting thread.
    std::mutex m_handMutex;
    std::vector<int> m_incoming;
    std::vector<Connection *> m_returned;

    std::mutex m_workMutex;
    std::condition_variable m_workReady;
    std::deque<Connection *> m_work;
    // Guarded by m_workMutex, like m_work.
    bool m_stopping = false;
    std::vector<std::thread> m_workers;
};

namespace {

// Accepted sockets go straight to the waiting thread: handing one over costs
// no more than a queue entry, so the accepting thread does it itself.
class HandOverQueue final : public httplib::TaskQueue {
public:
    // Runs the task at once on the accepting thread; here that task only queues the socket for the
    // reactor.
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override {}
};

} // namespace

GuardedServer::GuardedServer(ServerLimits limits) : m_limits(std::move(limits))
{
    // httplib takes its queues from this factory, so accepted sockets bypass its thread pool.
    new_task_queue = [] { return new HandOverQueue; };
    // httplib's own parser then enforces the same body limit as the framing.
    set_payload_max_length(m_limits.maxBodyBytes);
    set_keep_alive_max_count(kRequestsPerConnection);
    set_keep_alive_timeout(m_limits.idleTimeout.count());
    // Created after the settings above, because its threads may start serving at once.
    m_reactor = std::make_unique<Reactor>(*this, m_limits);
}

GuardedServer::~GuardedServer() = default;

// The arrival time of the request the calling worker is serving; on a thread that never served
// one, the default time point.
std::chrono::steady_clock::time_point GuardedServer::requestArrived() { return t_requestArrived; }

bool GuardedServer::process_and_close_socket(socket_t sock)
{
    // Headers and body go out in separate writes: without this the body
    // waits for the client's delayed acknowledgement (tens of milliseconds).
    const int one = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // The reactor now owns the socket and closes it itself.
    m_reactor->adopt(sock);
    return true;
}

} // namespace service
