// vantiro-service: the device service the player talks to and the web site
// where users manage their devices' playlists. See README.md.

#include "src/guarded_server.h"
#include "src/postgres_store.h"
#include "src/server_process.h"
#include "src/service.h"

#include <arpa/inet.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

// Program name passed to every service::process helper that takes one.
constexpr const char *kProgram = "vantiro-service";

// Settings from the command line, starting from the defaults written here. parse fills them in,
// then main adds the database choice and the open-file cap before handing service and limits on.
struct Options {
    std::string host = "127.0.0.1";
    int port = 8766;
    std::string dataDir = "vantiro-service-data";
    // Empty means SQLite in dataDir, unless the environment names a PostgreSQL database.
    std::string database; // --database, else from the environment
    bool allowPlainHttp = false;
    // Set by --die-with-parent, which usage does not list. It is handed to process::prepare.
    bool dieWithParent = false;
    bool logRequests = false;
    // Empty means no metrics server. parse checks that the text is HOST:PORT but stores it as
    // text, and metrics.start receives the text.
    std::string metricsListen;
    service::ServiceOptions service;
    service::ServerLimits limits;
};

// Goes to stdout for --help, which then exits 0, and to stderr after an unknown option.
void usage(std::FILE *to)
{
    std::fputs(
        "usage: vantiro-service [--data DIR | --database URL] [--host ADDR] [--port N] [--allow-plain-http]\n"
        "                       [--secure-cookies] [--trusted-proxy ADDR]... [--starter-playlist TYPE,NAME,URL]...\n"
        "                       [--max-playlists N] [--threads N] [--request-timeout S] [--idle-timeout S]\n"
        "                       [--max-connections N] [--max-connections-per-client N] [--rate-device R,B] [--rate-register R,B]\n"
        "                       [--rate-sign-in R,B] [--metrics-listen HOST:PORT] [--log-requests]\n"
        "  --data DIR              folder of vantiro-service.sqlite (default vantiro-service-data)\n"
        "  --database URL          a PostgreSQL database (postgresql://...) instead, which several\n"
        "                          instances may share; else $VANTIRO_SERVICE_DATABASE, or the first\n"
        "                          line of the file $VANTIRO_SERVICE_DATABASE_FILE names\n"
        "  --host ADDR, --port N   where to listen (default 127.0.0.1:8766; port 0 picks a free one)\n"
        "  --allow-plain-http      listen on an address other than loopback, in plain HTTP\n"
        "  --secure-cookies        the site is reached over HTTPS (a reverse proxy in front)\n"
        "  --trusted-proxy ADDR    a proxy in front: its X-Forwarded-For/X-Real-IP name the client\n"
        "  --starter-playlist T,N,U  a playlist every new device gets (T is general or xc)\n"
        "  --max-playlists N       playlists a device may have (default 100)\n"
        "  --threads N             requests served at once (default 16)\n"
        "  --request-timeout S     seconds a whole request may take to arrive (default 10)\n"
        "  --idle-timeout S        seconds a connection may wait for its next request (default 5)\n"
        "  --max-connections N     open connections in all (default 8192, at most the open-file limit)\n"
        "  --max-connections-per-client N  open connections per client address (default 128)\n"
        "  --rate-device R,B       player requests per client address: R a second, bursts of B\n"
        "                          (default 20,100; \"off\" for no limit)\n"
        "  --rate-register R,B     new devices per client address (default 0.2,10)\n"
        "  --rate-sign-in R,B      site sign-ins per client address (default 1,10)\n"
        "  --metrics-listen H:P    serve /metrics (Prometheus text) there, apart from the public port\n"
        "  --log-requests          one line per request on stderr (no queries, bodies or headers)\n"
        "Prints \"LISTENING <port>\" once ready. SIGTERM or SIGINT stops it.\n",
        to);
}

// The database the command line did not name, from the environment: the
// address itself, or a file that holds it (so no password shows in the
// process list). False with a line on stderr when it is not usable.
bool databaseFromEnvironment(std::string *database)
{
    // Only when --database was not given. A URL on the command line wins over both variables, and
    // VANTIRO_SERVICE_DATABASE wins over VANTIRO_SERVICE_DATABASE_FILE.
    if (database->empty()) {
        if (const char *url = std::getenv("VANTIRO_SERVICE_DATABASE"); url && *url) {
            *database = url;
        } else if (const char *file = std::getenv("VANTIRO_SERVICE_DATABASE_FILE"); file && *file) {
            std::FILE *f = std::fopen(file, "r");
            if (!f) {
                std::fprintf(stderr, "vantiro-service: cannot read VANTIRO_SERVICE_DATABASE_FILE %s: %s\n", file,
                             std::strerror(errno));
                return false;
            }
            // At most 4095 bytes of the first line are read. fgets keeps the newline, which the
            // loop below strips.
            char line[4096] = {};
            const bool read = std::fgets(line, sizeof line, f) != nullptr;
            std::fclose(f);
            *database = read ? line : "";
            while (!database->empty() && std::isspace(static_cast<unsigned char>(database->back())))
                database->pop_back();
            // A named file that is empty, or whose first line is blank, is an error rather than a
            // quiet fall back to SQLite.
            if (database->empty()) {
                std::fprintf(stderr, "vantiro-service: VANTIRO_SERVICE_DATABASE_FILE %s is empty\n", file);
                return false;
            }
        }
    }
    // Whatever its source, a non-empty value must be a PostgreSQL URL. Empty still selects SQLite
    // in the data folder.
    if (!database->empty() && !service::isPostgresUrl(*database)) {
        std::fprintf(stderr, "vantiro-service: the database must be a postgresql:// address (use --data DIR for "
                             "SQLite)\n");
        return false;
    }
    return true;
}

// One pass over argv. Options that take a value move i past that value through the helpers. A
// later repeat of an option overrides the earlier one, except --starter-playlist and
// --trusted-proxy, which collect every value. nullopt makes main exit 2, while --help exits at
// once.
std::optional<Options> parse(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Both lambdas hand the helper &i, so the value after the option is consumed and the loop
        // continues past it.
        auto value = [&](std::string *out) { return service::process::optionValue(argc, argv, &i, kProgram, out); };
        // The helper checks lo..hi before the narrowing cast. The largest upper bound used here is
        // 1000000, so the value always fits in an int.
        auto number = [&](long long lo, long long hi, int *out) {
            long long n = 0;
            if (!service::process::optionNumber(argc, argv, &i, kProgram, lo, hi, &n))
                return false;
            *out = static_cast<int>(n);
            return true;
        };
        std::string text;
        if (a == "--help" || a == "-h") {
            usage(stdout);
            std::exit(0);
        } else if (a == "--port") {
            // Port 0 is allowed: process::bind returns the port actually taken, and main prints it
            // in the LISTENING line.
            if (!number(0, 65535, &o.port))
                return std::nullopt;
        } else if (a == "--threads") {
            if (!number(1, 1024, &o.limits.threads))
                return std::nullopt;
        } else if (a == "--request-timeout") {
            int seconds = 0;
            if (!number(1, 3600, &seconds))
                return std::nullopt;
            o.limits.requestTimeout = std::chrono::seconds(seconds);
        } else if (a == "--idle-timeout") {
            int seconds = 0;
            if (!number(1, 3600, &seconds))
                return std::nullopt;
            o.limits.idleTimeout = std::chrono::seconds(seconds);
        } else if (a == "--max-connections") {
            if (!number(1, 1000000, &o.limits.maxConnections))
                return std::nullopt;
        } else if (a == "--max-connections-per-client") {
            if (!number(1, 1000000, &o.limits.maxConnectionsPerClient))
                return std::nullopt;
        } else if (a == "--rate-device" || a == "--rate-register" || a == "--rate-sign-in") {
            // The option name chooses which of the three RatePolicy fields the value is parsed
            // into.
            service::RatePolicy *policy = a == "--rate-device" ? &o.service.deviceRequests
                                        : a == "--rate-register" ? &o.service.registrations
                                        : &o.service.site.signIns;
            if (!value(&text))
                return std::nullopt;
            if (!service::parseRatePolicy(text, policy)) {
                std::fprintf(stderr, "vantiro-service: %s is RATE,BURST (e.g. 5,20) or off\n", a.c_str());
                return std::nullopt;
            }
        } else if (a == "--max-playlists") {
            if (!number(1, 100000, &o.service.maxPlaylistsPerDevice))
                return std::nullopt;
        } else if (a == "--host") {
            if (!value(&o.host))
                return std::nullopt;
        } else if (a == "--data") {
            if (!value(&o.dataDir))
                return std::nullopt;
        } else if (a == "--database") {
            if (!value(&o.database))
                return std::nullopt;
        } else if (a == "--starter-playlist") {
            service::PlaylistFields p;
            if (!value(&text))
                return std::nullopt;
            if (!service::parseStarterPlaylist(text, &p)) {
                std::fprintf(stderr, "vantiro-service: --starter-playlist is TYPE,NAME,URL with TYPE general or xc\n");
                return std::nullopt;
            }
            // Each --starter-playlist adds one playlist, in command-line order.
            o.service.starters.push_back(p);
        } else if (a == "--allow-plain-http") {
            o.allowPlainHttp = true;
        } else if (a == "--secure-cookies") {
            o.service.site.secureCookies = true;
        } else if (a == "--trusted-proxy") {
            if (!value(&text))
                return std::nullopt;
            // add stores the canonical form and skips duplicates, so "::1" and "0:0::1" count
            // once. A host name is refused.
            if (!o.service.site.proxies.add(text)) {
                std::fprintf(stderr, "vantiro-service: --trusted-proxy needs an IP address: %s\n", text.c_str());
                return std::nullopt;
            }
        } else if (a == "--metrics-listen") {
            std::string host;
            int port = 0;
            if (!value(&o.metricsListen))
                return std::nullopt;
            // The host and port are parsed only to check the form. The original text is what is
            // kept.
            if (!service::process::parseHostPort(o.metricsListen, &host, &port)) {
                std::fprintf(stderr, "vantiro-service: --metrics-listen is HOST:PORT, e.g. 127.0.0.1:9101\n");
                return std::nullopt;
            }
        } else if (a == "--log-requests") {
            o.logRequests = true;
        } else if (a == "--die-with-parent") {
            o.dieWithParent = true;
        } else {
            // Any argument that is not an option here, including a stray file name, ends the parse
            // with usage on stderr.
            std::fprintf(stderr, "vantiro-service: unknown option %s\n", a.c_str());
            usage(stderr);
            return std::nullopt;
        }
    }
    return o;
}

// True for the name "localhost", for any 127.x.x.x address and for IPv6 ::1. Any other host name
// counts as not loopback.
bool isLoopback(const std::string &host)
{
    if (host == "localhost")
        return true;
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

} // namespace

// The order of steps matters: options, then the database choice, the refusal of plain HTTP off
// loopback, process setup, opening storage, the open-file cap, routes and handlers, binding,
// metrics, and finally LISTENING and the serve loop.
int main(int argc, char **argv)
{
    auto parsed = parse(argc, argv);
    // Exit status 2 marks a command-line error and 1 a failure at run time.
    if (!parsed)
        return 2;
    Options opt = std::move(*parsed);
    if (!databaseFromEnvironment(&opt.database))
        return 1;

    // The check runs before any file, socket or database is touched, so a refused run leaves
    // nothing behind.
    if (!isLoopback(opt.host) && !opt.allowPlainHttp) {
        std::fprintf(stderr,
                     "vantiro-service: refusing to listen on %s in plain HTTP: device keys and playlist passwords "
                     "would cross the network unencrypted.\n"
                     "Listen on 127.0.0.1 behind an HTTPS reverse proxy (see README.md), or pass "
                     "--allow-plain-http to accept the risk.\n",
                     opt.host.c_str());
        return 2;
    }

    // Every answer allocates and frees some tens of kilobytes on its
    // thread; without this each free hands the pages back to the kernel and
    // the next answer faults them in again (a third of the CPU time under load).
    mallopt(M_TRIM_THRESHOLD, 16 << 20);

    // The database holds device keys and playlist passwords: only its owner may read it.
    umask(077);
    // prepare fills in the signal set, which serveUntilSignal later waits on.
    sigset_t signals;
    // A false from prepare ends the process with status 0, not 1.
    if (!service::process::prepare(opt.dieWithParent, &signals))
        return 0;
    // The name shown in every message: the URL after redactedDatabaseUrl, or the SQLite file's
    // path.
    std::string shownDatabase;
    if (!opt.database.empty()) {
        // Several instances share the database: no data folder, no lock.
        opt.service.databaseUrl = opt.database;
        // One PostgreSQL connection for each serving thread.
        opt.service.databaseConnections = opt.limits.threads;
        shownDatabase = service::redactedDatabaseUrl(opt.database);
    } else {
        // The folder is made and locked before the database file inside it is opened. Either step
        // failing exits with 1.
        if (!service::process::makeDataFolder(opt.dataDir, kProgram)
            || !service::process::lockDataFolder(opt.dataDir, "vantiro-service.lock", kProgram))
            return 1;
        opt.service.databasePath = (std::filesystem::path(opt.dataDir) / "vantiro-service.sqlite").string();
        // A file made before (or by hand) is closed to others too; SQLite gives
        // its journal files the file's own permissions.
        ::chmod(opt.service.databasePath.c_str(), 0600);
        shownDatabase = opt.service.databasePath;
    }
    service::Service svc(opt.service);
    std::string error;
    // Every copy of the raw URL in the error is replaced by shownDatabase. The search then resumes
    // past the inserted text, so it does not loop on it. With SQLite, opt.database is empty and
    // nothing is replaced.
    if (!svc.open(&error)) {
        // libpq quotes an address it cannot read, password and all.
        for (auto at = error.find(opt.database); !opt.database.empty() && at != std::string::npos;
             at = error.find(opt.database, at + shownDatabase.size()))
            error.replace(at, opt.database.size(), shownDatabase);
        std::fprintf(stderr, "vantiro-service: database %s: %s\n", shownDatabase.c_str(), error.c_str());
        return 1;
    }

    // Every open connection is a file: take what the system allows, and
    // keep some for the database and the listening socket.
    rlimit files{};
    // The soft limit is raised to the hard one and read back, and maxConnections is capped 64
    // below the result. With a hard limit of 4096, the default 8192 becomes 4032.
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
        ::getrlimit(RLIMIT_NOFILE, &files);
        opt.limits.maxConnections =
            static_cast<int>(std::min<rlim_t>(static_cast<rlim_t>(opt.limits.maxConnections), files.rlim_cur - 64));
    }
    // The trusted proxies are listed as uncapped addresses, because every client behind a proxy
    // connects from the proxy's address.
    opt.limits.uncappedAddresses = opt.service.site.proxies.addresses();
    service::GuardedServer server(opt.limits);
    // Routes and the request handlers are in place before the socket is bound, so the first
    // request finds them.
    svc.registerRoutes(server);
    service::installServerHandlers(server, opt.logRequests, opt.service.site.proxies);
    // Negative means failure. Otherwise the result is the port bound, which is the one a --port 0
    // run reports.
    const int port = service::process::bind(server, opt.host, opt.port, kProgram);
    if (port < 0)
        return 1;
    service::MetricsServer metrics;
    if (!opt.metricsListen.empty()) {
        // A negative port from start ends the process with 1, even though the public port is
        // already bound.
        const int metricsPort = metrics.start(opt.metricsListen);
        if (metricsPort < 0)
            return 1;
        std::fprintf(stderr, "vantiro-service: metrics on port %d\n", metricsPort);
    }

    // LISTENING goes to stdout and is flushed at once, so a process reading the pipe sees it
    // without waiting for a buffer to fill. Every other message goes to stderr.
    std::printf("LISTENING %d\n", port);
    std::fflush(stdout);
    std::fprintf(stderr, "vantiro-service: serving http://%s:%d (database %s)\n", opt.host.c_str(), port,
                 shownDatabase.c_str());

    // Blocks until one of the prepared signals arrives. Its result decides whether the exit status
    // is 0 or 1.
    const bool ok = service::process::serveUntilSignal(server, signals);
    return ok ? 0 : 1;
}
