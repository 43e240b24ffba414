// service-seed: fills a device service database with registered devices, each
// with its playlists, and writes a wrk script that authenticates them in turn.
//
//     service-seed DIR|postgresql://... DEVICES PLAYLISTS SCRIPT.lua
//
// DIR is the SQLite data folder; a postgresql:// address seeds that
// database instead (by COPY).
// Devices are "WINDOWS-bench-<n>"; the script cycles through the request
// bodies of up to 100,000 of them spread over all, so every request looks up
// another device. The first device's MAC address and key are printed (for
// signing in to the web site), the time the seeding took on stderr.

#include "device_store.h"
#include "postgres_store.h"
#include "service.h"
#include "transport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fputs("usage: service-seed DIR DEVICES PLAYLISTS SCRIPT.lua\n", stderr);
        return 2;
    }
    const std::string dir = argv[1];
    const int devices = std::atoi(argv[2]);
    const int playlists = std::atoi(argv[3]);
    std::unique_ptr<service::DeviceStore> sqlite;
    std::unique_ptr<service::PostgresStore> postgres;
    service::Storage *store = nullptr;
    if (service::isPostgresUrl(dir)) {
        postgres = std::make_unique<service::PostgresStore>(dir);
        store = postgres.get();
    } else {
        std::filesystem::create_directories(dir);
        sqlite = std::make_unique<service::DeviceStore>(dir + "/vantiro-service.sqlite");
        store = sqlite.get();
    }
    const auto registerDevices = [&](const std::vector<std::string> &ids, const std::vector<service::PlaylistFields> &lists,
                                     std::vector<service::Device> *stored) {
        return postgres ? postgres->registerDevices(ids, "windows", "1.0.0", lists, stored)
                        : sqlite->registerDevices(ids, "windows", "1.0.0", lists, stored);
    };
    std::string error;
    if (!store->open(&error)) {
        std::fprintf(stderr, "service-seed: %s\n", error.c_str());
        return 1;
    }
    std::vector<service::PlaylistFields> lists;
    for (int p = 0; p < playlists; ++p)
        lists.push_back({"List " + std::to_string(p + 1),
                         "http://panel.example:8080/get.php?username=user&password=secret&type=m3u_plus&output=ts&n="
                             + std::to_string(p),
                         p % 2 ? "general" : "xc", {}});

    // Many devices to a transaction: seeding a million is a matter of seconds,
    // not of a million commits.
    constexpr int kBatch = 10000;
    // The script names at most this many devices, spread over all of them, so
    // that it stays small while every request still looks up another device.
    constexpr int kScriptDevices = 100000;
    const int step = std::max(1, devices / kScriptDevices);
    const auto started = std::chrono::steady_clock::now();
    std::ofstream lua(argv[4]);
    lua << "wrk.method = \"POST\"\nwrk.headers[\"Content-Type\"] = \"application/json\"\nlocal bodies = {\n";
    for (int first = 0; first < devices; first += kBatch) {
        std::vector<std::string> ids;
        for (int n = first; n < std::min(devices, first + kBatch); ++n)
            ids.push_back("WINDOWS-bench-" + std::to_string(n));
        std::vector<service::Device> stored;
        // A new address that happens to clash with one given before fails
        // the batch as a whole; it is tried again with other addresses.
        bool registered = false;
        for (int attempt = 0; attempt < 3 && !registered; ++attempt)
            registered = registerDevices(ids, lists, &stored);
        if (!registered) {
            std::fprintf(stderr, "service-seed: devices from %d on not stored\n", first);
            return 1;
        }
        if (first == 0)
            std::printf("%s %s\n", stored[0].macAddress.c_str(), stored[0].deviceKey.c_str());
        for (int n = first; n < first + static_cast<int>(ids.size()); ++n) {
            if (n % step != 0)
                continue;
            const std::string request = "{\"app_device_id\":\"" + transport::toBase64(ids[static_cast<std::size_t>(n - first)])
                + "\",\"app_type\":\"windows\",\"version\":\"1.0.0\"}";
            lua << "  '{\"data\":\"" << transport::encode(request) << "\"}',\n";
        }
    }
    std::fprintf(stderr, "service-seed: %d devices with %d playlists each in %.1f s\n", devices, playlists,
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    lua << "}\nlocal i = 0\nrequest = function()\n  i = i % #bodies + 1\n"
           "  return wrk.format(nil, \"/authenticate\", nil, bodies[i])\nend\n";
    return 0;
}
