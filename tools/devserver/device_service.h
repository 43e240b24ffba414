#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace httplib {
class Server;
}

// The device service: devices with their MAC-style address and device key,
// and the playlists of each device, kept in one SQLite file.
class DeviceService {
public:
    struct Options {
        std::string databasePath;
        bool demo = false;
        std::string baseUrl; // this server, for the demo playlists
    };

    explicit DeviceService(Options options);
    ~DeviceService();

    bool open(std::string *error);
    void registerRoutes(httplib::Server &server);

private:
    struct Device {
        long long rowId = 0;
        std::string macAddress;
        std::string deviceKey;
    };
    struct Playlist {
        long long id = 0;
        std::string name;
        std::string url;
        std::string type;
        int isProtected = 0;
    };

    std::optional<Device> findDevice(const std::string &deviceId, const std::string &appType);
    Device createDevice(const std::string &deviceId, const std::string &appType, const std::string &version);
    std::vector<Playlist> playlists(long long deviceRow);
    std::optional<Playlist> playlist(long long deviceRow, long long id);
    long long insertPlaylist(long long deviceRow, const std::string &name, const std::string &url,
                             const std::string &type);
    bool exec(const char *sql);

    Options m_options;
    sqlite3 *m_db = nullptr;
    std::mutex m_mutex;
};
