#pragma once

#include <csignal>
#include <functional>
#include <string>

namespace httplib {
class Server;
}

// What a server program (vantiro-service, the devserver) does around its
// routes: options, signals, its data folder, binding and running until told
// to stop.
namespace service::process {

// The value of the option at argv[*i], taken from the next argument (*i moves
// on to it); false with a line on stderr when there is none.
bool optionValue(int argc, char **argv, int *i, const char *program, std::string *out);
// The same for a whole number from lo to hi.
bool optionNumber(int argc, char **argv, int *i, const char *program, long long lo, long long hi, long long *out);

// Blocks SIGTERM, SIGINT and SIGHUP in every thread, so that one thread takes
// them with sigwait and a stop never runs inside a signal handler, and ignores
// SIGPIPE. With `dieWithParent` the end of the parent sends SIGTERM: a test
// that crashes leaves no server behind. False when the parent is gone already.
bool prepare(bool dieWithParent, sigset_t *stopSignals);

// Creates `dir` and its parents; false with a line on stderr.
bool makeDataFolder(const std::string &dir, const char *program);

// "HOST:PORT" ("[::1]:PORT" for IPv6) with a port from 0 to 65535; false
// for anything else.
bool parseHostPort(const std::string &text, std::string *host, int *port);

// Holds the lock file `name` inside `dir` for as long as the process lives,
// so that a second program on the same folder (by whatever path) is told so
// instead of sharing its files; false with a line on stderr.
bool lockDataFolder(const std::string &dir, const std::string &name, const char *program);

// Binds to host:port (0 picks a free port); the port, or -1 with a line on stderr.
int bind(httplib::Server &server, const std::string &host, int port, const char *program);

// Serves until one of `stopSignals` arrives, then calls `onStop` and stops the
// server. False when the server ended on an error of its own.
bool serveUntilSignal(httplib::Server &server, const sigset_t &stopSignals, const std::function<void()> &onStop = {});

} // namespace service::process
