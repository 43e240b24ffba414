/*
 * Holds the process-level steps a server program needs around its routes: reading options, setting
 * up signals, creating and locking the data folder, parsing HOST:PORT, binding, and serving until
 * a stop signal. prepare must run before any other thread starts, and bind before
 * serveUntilSignal, which listens on the bound socket and waits on the signals prepare blocked.
 */
#include "server_process.h"

#include <httplib.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace service::process {

bool optionValue(int argc, char **argv, int *i, const char *program, std::string *out)
{
    if (*i + 1 >= argc) {
        // The message names the option at argv[*i]; *i moves on only when a value exists.
        std::fprintf(stderr, "%s: %s needs a value\n", program, argv[*i]);
        return false;
    }
    *out = argv[++*i];
    return true;
}

bool optionNumber(int argc, char **argv, int *i, const char *program, long long lo, long long hi, long long *out)
{
    std::string v;
    if (!optionValue(argc, argv, i, program, &v))
        return false;
    char *end = nullptr;
    const long long n = std::strtoll(v.c_str(), &end, 10);
    // "--port 80x" fails on the trailing "x". After optionValue, *i points at the value, so
    // argv[*i - 1] is the option name.
    if (v.empty() || *end != '\0' || n < lo || n > hi) {
        std::fprintf(stderr, "%s: bad value for %s: %s\n", program, argv[*i - 1], v.c_str());
        return false;
    }
    *out = n;
    return true;
}

bool prepare(bool dieWithParent, sigset_t *stopSignals)
{
    sigemptyset(stopSignals);
    sigaddset(stopSignals, SIGTERM);
    sigaddset(stopSignals, SIGINT);
    sigaddset(stopSignals, SIGHUP);
    // Threads inherit the mask of the thread that creates them, so this must run before any other
    // thread starts for every thread to leave these signals to sigwait.
    pthread_sigmask(SIG_BLOCK, stopSignals, nullptr);
    // Writing to a closed connection then fails with an error instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    if (!dieWithParent)
        return true;
    const pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died before prctl, the process was already reparented and getppid has changed,
    // so no SIGTERM would ever come; that case returns false.
    return getppid() == parent;
}

bool makeDataFolder(const std::string &dir, const char *program)
{
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec)
        std::fprintf(stderr, "%s: cannot create %s: %s\n", program, dir.c_str(), ec.message().c_str());
    return !ec;
}

bool parseHostPort(const std::string &text, std::string *host, int *port)
{
    const auto colon = text.rfind(':');
    // The last colon separates the port, so "[::1]:8080" gives host "[::1]" and port 8080; a
    // leading or trailing colon is refused.
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size())
        return false;
    std::string h = text.substr(0, colon);
    if (h.size() > 2 && h.front() == '[' && h.back() == ']')
        h = h.substr(1, h.size() - 2);
    const std::string p = text.substr(colon + 1);
    char *end = nullptr;
    const long n = std::strtol(p.c_str(), &end, 10);
    if (*end != '\0' || n < 0 || n > 65535 || h.empty())
        return false;
    *host = h;
    *port = static_cast<int>(n);
    return true;
}

bool lockDataFolder(const std::string &dir, const std::string &name, const char *program)
{
    const std::string path = (std::filesystem::path(dir) / name).string();
    // O_CLOEXEC keeps programs started by this process from inheriting the descriptor, and with it
    // the lock.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::fprintf(stderr, "%s: cannot create %s: %s\n", program, path.c_str(), std::strerror(errno));
        return false;
    }
    // LOCK_NB fails at once, instead of waiting, when another process holds the lock.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        std::fprintf(stderr,
                     "%s: another instance is using the data folder %s; its SQLite database cannot be shared "
                     "between instances\n",
                     program, dir.c_str());
        ::close(fd);
        return false;
    }
    // Left open: the lock goes with the process.
    return true;
}

int bind(httplib::Server &server, const std::string &host, int port, const char *program)
{
    if (port == 0) {
        // bind_to_any_port returns the port the system chose, or a value not above 0 on failure.
        port = server.bind_to_any_port(host);
        if (port > 0)
            return port;
        std::fprintf(stderr, "%s: cannot bind %s\n", program, host.c_str());
        return -1;
    }
    if (server.bind_to_port(host, port))
        return port;
    std::fprintf(stderr, "%s: cannot bind %s:%d\n", program, host.c_str(), port);
    return -1;
}

bool serveUntilSignal(httplib::Server &server, const sigset_t &stopSignals, const std::function<void()> &onStop)
{
    std::thread signalThread([&] {
        int sig = 0;
        // Blocks until one of the signals is pending; because they are blocked in all threads, the
        // signal is taken here and not by a handler.
        sigwait(&stopSignals, &sig);
        if (onStop)
            onStop();
        server.stop();
    });
    const bool ok = server.listen_after_bind();
    // When a signal stopped the server, onStop has already run in the signal thread, so it runs
    // twice and must tolerate that.
    if (onStop)
        onStop();
    // Wakes the signal thread when the server ended on its own.
    pthread_kill(signalThread.native_handle(), SIGTERM);
    signalThread.join();
    return ok;
}

} // namespace service::process
