// service-seed: fills a device service database with registered devices, each
// with its playlists, and writes a wrk script that authenticates them in turn.
//
//     service-seed DIR DEVICES PLAYLISTS SCRIPT.lua
//
// Devices are "WINDOWS-bench-<n>"; the script cycles through the request
// bodies of all of them, so every request looks up another device. The first
// device's MAC address and key are printed (for signing in to the web site).

#include "device_store.h"
#include "transport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fputs("usage: service-seed DIR DEVICES PLAYLISTS SCRIPT.lua\n", stderr);
        return 2;
    }
    const std::string dir = argv[1];
    const int devices = std::atoi(argv[2]);
    const int playlists = std::atoi(argv[3]);
    std::filesystem::create_directories(dir);
    service::DeviceStore store(dir + "/vantiro-service.sqlite");
    std::string error;
    if (!store.open(&error)) {
        std::fprintf(stderr, "service-seed: %s\n", error.c_str());
        return 1;
    }
    std::vector<service::PlaylistFields> lists;
    for (int p = 0; p < playlists; ++p)
        lists.push_back({"List " + std::to_string(p + 1),
                         "http://panel.example:8080/get.php?username=user&password=secret&type=m3u_plus&output=ts&n="
                             + std::to_string(p),
                         p % 2 ? "general" : "xc", {}});

    std::ofstream lua(argv[4]);
    lua << "wrk.method = \"POST\"\nwrk.headers[\"Content-Type\"] = \"application/json\"\nlocal bodies = {\n";
    for (int n = 0; n < devices; ++n) {
        const std::string id = "WINDOWS-bench-" + std::to_string(n);
        const auto registered = store.authenticate(id, "windows", "1.0.0", lists);
        if (!registered) {
            std::fprintf(stderr, "service-seed: device %d not stored\n", n);
            return 1;
        }
        if (n == 0)
            std::printf("%s %s\n", registered->device.macAddress.c_str(), registered->device.deviceKey.c_str());
        const std::string request = "{\"app_device_id\":\"" + transport::toBase64(id)
            + "\",\"app_type\":\"windows\",\"version\":\"1.0.0\"}";
        lua << "  '{\"data\":\"" << transport::encode(request) << "\"}',\n";
    }
    lua << "}\nlocal i = 0\nrequest = function()\n  i = i % #bodies + 1\n"
           "  return wrk.format(nil, \"/authenticate\", nil, bodies[i])\nend\n";
    return 0;
}
