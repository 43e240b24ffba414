#pragma once

#include "storage.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace service {

// The devices in a PostgreSQL database reached through libpq, for several
// instances of the service at once: everything they share is in the
// database, so any instance can answer any request. Every statement takes
// its values as parameters. The schema is brought up to date on open, all
// missing migrations in one transaction that instances starting together
// take turns at. A database that cannot be reached makes the calls throw
// StorageUnavailable; the next call connects again.
class PostgresStore final : public Storage {
public:
    // `url` is a libpq connection string or postgresql:// address;
    // `connections` the most connections held at once.
    PostgresStore(std::string url, int maxPlaylistsPerDevice = 100, int connections = 16);
    ~PostgresStore();
    PostgresStore(const PostgresStore &) = delete;
    PostgresStore &operator=(const PostgresStore &) = delete;

    bool open(std::string *error) override;

    std::optional<Registration> authenticate(const std::string &deviceId, const std::string &appType,
                                             const std::string &version,
                                             const std::vector<PlaylistFields> &starters,
                                             const std::function<bool()> &mayRegister = {}) override;
    // Registers new devices, each with `starters`, in one transaction by
    // COPY: for loading many at once. False (nothing stored) on a failure or
    // when one of them exists already.
    bool registerDevices(const std::vector<std::string> &deviceIds, const std::string &appType,
                         const std::string &version, const std::vector<PlaylistFields> &starters,
                         std::vector<Device> *out);

    std::optional<Device> findDevice(const std::string &deviceId, const std::string &appType) override;
    std::optional<Device> findDeviceByMac(const std::string &macAddress) override;
    std::vector<Playlist> playlists(long long deviceRow) override;
    std::optional<Playlist> playlist(long long deviceRow, long long id) override;
    Result addPlaylist(long long deviceRow, const PlaylistFields &fields, Playlist *stored) override;
    Result updatePlaylist(long long deviceRow, long long id, const PlaylistFields &fields, bool keepProtected,
                          Playlist *stored) override;
    Result deletePlaylist(long long deviceRow, long long id) override;
    int maxPlaylistsPerDevice() const override { return m_maxPlaylists; }
    bool ping(std::string *why) override;
    std::optional<std::string> readShared(const std::string &kind, const std::string &key, long long now) override;
    bool changeShared(const std::string &kind, const std::string &key, long long now,
                      const SharedChange &change) override;

    struct Connection;
    class Lease;

private:
    class Transaction;

    std::unique_ptr<Connection> connect(std::string *error);
    Connection *acquire();
    void release(Connection *c);

    std::string m_url;
    int m_maxPlaylists;
    int m_maxConnections;
    std::mutex m_mutex;
    std::condition_variable m_free;
    std::vector<std::unique_ptr<Connection>> m_idle;
    int m_open = 0;
    ExpirySweep m_sweeper;
};

// The address with its password left out, for messages.
std::string redactedDatabaseUrl(const std::string &url);

} // namespace service
