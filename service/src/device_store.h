#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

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

// The devices, each with its MAC-style address, device key and playlists, in
// one SQLite file. The file is created on first open and its schema brought up
// to date; every change is one transaction, committed to disk before the call
// returns, so a change that was answered survives a crash of the process.
// Safe to use from several threads: changes go one at a time through one
// connection, reads run beside them on a few connections of their own.
class DeviceStore {
public:
    static constexpr int schemaVersion = 1;

    enum class Result { Ok, NotFound, Protected, Full, Failed };

    DeviceStore(std::string path, int maxPlaylistsPerDevice = 100);
    ~DeviceStore();
    DeviceStore(const DeviceStore &) = delete;
    DeviceStore &operator=(const DeviceStore &) = delete;

    // Opens or creates the file and runs the migrations it lacks. False with
    // a reason when the file cannot be opened, is not a database, or was
    // written by a newer schema than this program knows.
    bool open(std::string *error);
    const std::string &path() const { return m_path; }

    // The device known by (device id, app type) with its playlists; a device
    // seen for the first time is registered with a new unique address and key
    // and gets `starters` as its first playlists, once `mayRegister` (when
    // given) agrees. Nothing on a storage failure or a refused registration.
    struct Registration {
        Device device;
        std::vector<Playlist> playlists;
    };
    std::optional<Registration> authenticate(const std::string &deviceId, const std::string &appType,
                                             const std::string &version,
                                             const std::vector<PlaylistFields> &starters,
                                             const std::function<bool()> &mayRegister = {});

    // Registers new devices, each with `starters`, in one transaction: for
    // loading many at once. Their devices in order in `out`; false (nothing
    // stored) on a storage failure or when one of them exists already.
    bool registerDevices(const std::vector<std::string> &deviceIds, const std::string &appType,
                         const std::string &version, const std::vector<PlaylistFields> &starters,
                         std::vector<Device> *out);

    std::optional<Device> findDevice(const std::string &deviceId, const std::string &appType);
    std::optional<Device> findDeviceByMac(const std::string &macAddress);
    // The device's playlists in the order they were added.
    std::vector<Playlist> playlists(long long deviceRow);
    std::optional<Playlist> playlist(long long deviceRow, long long id);

    // Full: the device already has the most playlists allowed.
    Result addPlaylist(long long deviceRow, const PlaylistFields &fields, Playlist *stored);
    // Protected: the playlist is protected and `keepProtected` refuses changes to it.
    Result updatePlaylist(long long deviceRow, long long id, const PlaylistFields &fields, bool keepProtected,
                          Playlist *stored);
    Result deletePlaylist(long long deviceRow, long long id);

    int maxPlaylistsPerDevice() const { return m_maxPlaylists; }

    // Reads from the file; false with the reason when that fails.
    bool ping(std::string *why);

private:
    class Reader;
    class Transaction;

    sqlite3 *acquireReader();
    void releaseReader(sqlite3 *db);
    std::optional<Device> createDevice(sqlite3 *db, const std::string &deviceId, const std::string &appType,
                                       const std::string &version);

    std::string m_path;
    int m_maxPlaylists;
    sqlite3 *m_writer = nullptr;
    std::mutex m_writeMutex;
    std::mutex m_readerMutex;
    std::condition_variable m_readerFree;
    std::vector<sqlite3 *> m_idleReaders;
    int m_readers = 0;
};

} // namespace service
