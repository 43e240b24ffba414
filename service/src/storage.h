#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <stdexcept>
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

// Thrown by a back end whose database cannot be reached at all (a server
// that is down or restarting): requests are answered 503 "try again", not
// as if a device or playlist did not exist.
class StorageUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A small record the instances of the service share through the database:
// a site session, a count of failed sign-ins, a rate bucket. Its value is
// the owner's own text; it is gone after `expiresAt` (milliseconds since the
// epoch).
struct SharedEntry {
    std::string value;
    long long expiresAt = 0;
};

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

    // The entry (kind, key) unless it has expired at `now` (milliseconds
    // since the epoch).
    virtual std::optional<std::string> readShared(const std::string &kind, const std::string &key, long long now) = 0;
    // Changes the entry (kind, key) in one transaction that other instances
    // wait for: `change` gets its value (nothing when absent or expired) and
    // gives the new entry, or nothing to remove it. False when it could not
    // be stored. Entries of no lasting worth (counters, sessions) are not
    // waited onto disk.
    using SharedChange = std::function<std::optional<SharedEntry>(const std::optional<std::string> &)>;
    virtual bool changeShared(const std::string &kind, const std::string &key, long long now,
                              const SharedChange &change) = 0;
};

// For the back ends.

// The schema version both back ends have: their migrations bring a database
// to it. Each back end checks it against its list of migrations.
constexpr int kSchemaVersion = 2;

// The refusal of a database whose schema is newer than this program knows;
// empty when it is not.
std::string newerSchemaRefusal(int found, int known);

// A new device's MAC-style address (locally administered, unicast) and its
// six-digit key.
std::string randomMacAddress();
std::string randomDeviceKey();

// Whether it is time to delete the expired shared entries: at most once a
// minute per instance.
class ExpirySweep {
public:
    bool due(long long nowMs)
    {
        long long next = m_next.load();
        return nowMs >= next && m_next.compare_exchange_strong(next, nowMs + 60000);
    }

private:
    std::atomic<long long> m_next{0};
};

} // namespace service
