#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace service {

struct Device {
    long long row = 0;
    std::string macAddress;
    std::string deviceKey;
};

struct Playlist {
    long long id = 0;
    std::string name;
    std::string url;
    std::string type; // "general" (an M3U address) or "xc" (an Xtream Codes account)
    bool isProtected = false;
};

// What a playlist is made of when it is added or changed.
struct PlaylistFields {
    std::string name;
    std::string url;
    std::string type;
    std::optional<bool> isProtected; // unchanged when not given
};

// A playlist id as requests carry it (decimal digits only); false for
// anything else, so no other text reaches a lookup.
bool parsePlaylistId(const std::string &text, long long *id);

// What the service keeps: the devices, each with its MAC-style address,
// device key and playlists. The routes speak to this; a back end (the SQLite
// file of DeviceStore) keeps it. Implementations are safe to use from several
// threads, and a change that was answered is on disk.
class Storage {
public:
    enum class Result { Ok, NotFound, Protected, Full, Failed };

    virtual ~Storage() = default;

    // Opens (creating when needed) and brings the schema up to date. False
    // with a reason when it cannot, or when the schema is newer than this
    // program knows.
    virtual bool open(std::string *error) = 0;

    // The device known by (device id, app type) with its playlists; a device
    // seen for the first time is registered with a new unique address and key
    // and gets `starters` as its first playlists, once `mayRegister` (when
    // given) agrees. Nothing on a storage failure or a refused registration.
    struct Registration {
        Device device;
        std::vector<Playlist> playlists;
    };
    virtual std::optional<Registration> authenticate(const std::string &deviceId, const std::string &appType,
                                                     const std::string &version,
                                                     const std::vector<PlaylistFields> &starters,
                                                     const std::function<bool()> &mayRegister = {}) = 0;

    virtual std::optional<Device> findDevice(const std::string &deviceId, const std::string &appType) = 0;
    virtual std::optional<Device> findDeviceByMac(const std::string &macAddress) = 0;
    // The device's playlists in the order they were added.
    virtual std::vector<Playlist> playlists(long long deviceRow) = 0;
    virtual std::optional<Playlist> playlist(long long deviceRow, long long id) = 0;

    // Full: the device already has the most playlists allowed.
    virtual Result addPlaylist(long long deviceRow, const PlaylistFields &fields, Playlist *stored) = 0;
    // Protected: the playlist is protected and `keepProtected` refuses changes to it.
    virtual Result updatePlaylist(long long deviceRow, long long id, const PlaylistFields &fields,
                                  bool keepProtected, Playlist *stored) = 0;
    virtual Result deletePlaylist(long long deviceRow, long long id) = 0;

    virtual int maxPlaylistsPerDevice() const = 0;

    // Reads from the store; false with the reason when that fails.
    virtual bool ping(std::string *why) = 0;
};

} // namespace service
