// vantiro-devserver: one local HTTP server standing in for every outside
// service the player talks to. See README.md for the options and routes.

#include "catalog.h"
#include "catchup.h"
#include "media.h"
#include "guide.h"
#include "panel.h"
#include "tmdb.h"

#include "server_process.h"
#include "service.h"

#include <httplib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

namespace {

// The program name given to each service::process helper call.
constexpr const char *kProgram = "vantiro-devserver";

struct Options {
    std::string host = "127.0.0.1";
    int port = 8765;
    bool demo = false;
    std::string dataDir = "devserver-data";
    std::string mediaDir = "media";
    std::string catalog = "fixture";
    int size = 1000;
    int channels = -1, movies = -1, series = -1; // -1: as --size gives
    // Used only by the generated catalogue, as are size and the three counts.
    unsigned long long seed = 1;
    std::string tmdbKey = "demo-tmdb-key";
    // Empty means the base URL is built from the host and the bound port.
    std::string publicUrl;
    bool verbose = false;
    bool dieWithParent = false;
    double cutLive = 0;
};

void usage(std::FILE *to)
{
    std::fputs("usage: vantiro-devserver [--port N] [--host ADDR] [--demo] [--data DIR] [--media DIR]\n"
               "                         [--catalog fixture|generated] [--size N] [--seed S]\n"
               "                         [--channels N] [--movies N] [--series N]\n"
               "                         [--tmdb-key KEY] [--public-url URL] [--verbose] [--die-with-parent]\n"
               "                         [--cut-live SECONDS]\n"
               "  --port 0 picks a free port. The line \"LISTENING <port>\" is printed once ready.\n",
               to);
}

// Any bad option prints a message and yields nullopt; value and number receive &i so they can step
// past the option's argument.
std::optional<Options> parse(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](std::string *out) { return service::process::optionValue(argc, argv, &i, kProgram, out); };
        auto number = [&](long long lo, long long hi, long long *out) {
            return service::process::optionNumber(argc, argv, &i, kProgram, lo, hi, out);
        };
        long long n = 0;
        // --help prints to stdout and exits with 0 at once, whatever options came before it.
        if (a == "--help" || a == "-h") {
            usage(stdout);
            std::exit(0);
        } else if (a == "--port") {
            if (!number(0, 65535, &n))
                return std::nullopt;
            o.port = static_cast<int>(n);
        } else if (a == "--size") {
            // Counts are bounded to 1..5,000,000, so the casts to int cannot overflow.
            if (!number(1, 5'000'000, &n))
                return std::nullopt;
            o.size = static_cast<int>(n);
        } else if (a == "--channels" || a == "--movies" || a == "--series") {
            if (!number(1, 5'000'000, &n))
                return std::nullopt;
            (a == "--channels" ? o.channels : a == "--movies" ? o.movies : o.series) = static_cast<int>(n);
        } else if (a == "--seed") {
            // The seed is read as a signed long long, so its range stops at 2^63 - 1 though the
            // field is unsigned.
            if (!number(0, 0x7fffffffffffffffLL, &n))
                return std::nullopt;
            o.seed = static_cast<unsigned long long>(n);
        } else if (a == "--cut-live") {
            // Whole seconds from 1 to 86400, stored as a double.
            if (!number(1, 86400, &n))
                return std::nullopt;
            o.cutLive = static_cast<double>(n);
        } else if (a == "--demo") {
            o.demo = true;
        } else if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "--die-with-parent") {
            o.dieWithParent = true;
        } else if (a == "--host") {
            if (!value(&o.host))
                return std::nullopt;
        } else if (a == "--data") {
            if (!value(&o.dataDir))
                return std::nullopt;
        } else if (a == "--media") {
            if (!value(&o.mediaDir))
                return std::nullopt;
        } else if (a == "--catalog") {
            if (!value(&o.catalog))
                return std::nullopt;
            if (o.catalog != "fixture" && o.catalog != "generated") {
                std::fprintf(stderr, "vantiro-devserver: --catalog is fixture or generated\n");
                return std::nullopt;
            }
        } else if (a == "--tmdb-key") {
            if (!value(&o.tmdbKey))
                return std::nullopt;
        } else if (a == "--public-url") {
            if (!value(&o.publicUrl))
                return std::nullopt;
            // Trailing slashes are removed so baseUrl + "/path" never doubles a slash: "a/b//"
            // becomes "a/b".
            while (!o.publicUrl.empty() && o.publicUrl.back() == '/')
                o.publicUrl.pop_back();
        } else {
            std::fprintf(stderr, "vantiro-devserver: unknown option %s\n", a.c_str());
            usage(stderr);
            return std::nullopt;
        }
    }
    return o;
}

} // namespace

int main(int argc, char **argv)
{
    const auto parsed = parse(argc, argv);
    // Status 2 marks a command-line error, apart from the 1 of runtime failures.
    if (!parsed)
        return 2;
    const Options opt = *parsed;

    sigset_t signals;
    // A false return ends the process with status 0, not as an error; signals receives the set
    // that serveUntilSignal later waits on.
    if (!service::process::prepare(opt.dieWithParent, &signals))
        return 0;
    if (!service::process::makeDataFolder(opt.dataDir, kProgram))
        return 1;
    // A missing media folder only warns; the server still starts.
    if (!std::filesystem::is_directory(opt.mediaDir))
        std::fprintf(stderr, "vantiro-devserver: warning: media folder %s is missing (run scripts/gen-media.sh)\n",
                     opt.mediaDir.c_str());

    std::atomic<bool> stopping{false};
    httplib::Server server;
    // A pool of 64 threads handles connections, so up to 64 are served at once.
    server.new_task_queue = [] { return new httplib::ThreadPool(64); };
    server.set_keep_alive_max_count(1000);
    server.set_write_timeout(60, 0);
    // Request bodies over 1 << 20 = 1,048,576 bytes are refused by the library.
    server.set_payload_max_length(1 << 20);

    // Binding comes before the catalogue because with --port 0 only the bound port completes the
    // base URL; a negative result is a failure.
    const int port = service::process::bind(server, opt.host, opt.port, kProgram);
    if (port < 0)
        return 1;
    const std::string baseUrl = !opt.publicUrl.empty() ? opt.publicUrl
                                                       : "http://" + opt.host + ":" + std::to_string(port);

    catalog::Catalog cat = opt.catalog == "generated" ? catalog::Catalog::generated(opt.size, opt.seed, opt.channels, opt.movies, opt.series)
                                                      : catalog::Catalog::fixture();
    // The catalogue is prepared with the final base URL, which its lists and the guide header then
    // carry.
    cat.prepare(baseUrl);
    // Media shares the stopping flag, which the signal callback sets once shutdown begins.
    Media media(opt.mediaDir, stopping);
    media.setLiveCutSeconds(opt.cutLive);

    // The device service and its web site are the real service's own code.
    service::ServiceOptions deviceOptions;
    deviceOptions.databasePath = (std::filesystem::path(opt.dataDir) / "devserver.sqlite").string();
    // In demo mode each new device starts with the two demo lists pointing at this server.
    if (opt.demo)
        deviceOptions.starters = {
            {"Demo Xtream", baseUrl + "/get.php?username=demo&password=demo&type=m3u_plus&output=ts", "xc", {}},
            {"Demo M3U", baseUrl + "/lists/demo.m3u", "general", {}}};
    service::Service devices(deviceOptions);
    std::string error;
    if (!devices.open(&error)) {
        std::fprintf(stderr, "vantiro-devserver: database: %s\n", error.c_str());
        return 1;
    }

    devices.registerRoutes(server);
    registerPanelRoutes(server, cat, media);
    registerGuideRoutes(server, cat, media);
    registerCatchupRoutes(server, cat, media);
    registerTmdbRoutes(server, media, opt.tmdbKey);

    if (opt.verbose) {
        // Only the first path element: full paths and queries carry passwords.
        server.set_logger([](const httplib::Request &req, const httplib::Response &res) {
            const std::string &p = req.path;
            // Searching from index 1 skips the leading slash: "/live/demo/demo/1.ts" is logged as
            // "/live".
            const auto second = p.find('/', 1);
            std::fprintf(stderr, "%s %s -> %d\n", req.method.c_str(),
                         p.substr(0, second == std::string::npos ? p.size() : second).c_str(), res.status);
        });
    }

    // This line on stdout, flushed at once, tells a launcher the port; every other message goes to
    // stderr.
    std::printf("LISTENING %d\n", port);
    std::fflush(stdout);
    std::fprintf(stderr, "vantiro-devserver: %s (catalogue %s%s)\n", baseUrl.c_str(), opt.catalog.c_str(),
                 opt.demo ? ", demo" : "");

    // Blocks until a signal from the prepared set arrives; the callback sets stopping so media
    // work can end, and ok picks exit status 0 or 1.
    const bool ok = service::process::serveUntilSignal(server, signals, [&] { stopping = true; });
    return ok ? 0 : 1;
}
