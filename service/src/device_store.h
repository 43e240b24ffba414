#pragma once

#include "storage.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace service {

// The devices, each with its MAC-style address, device key and playlists, in
// one SQLite file. The file is created on first open and its schema brought up
// to date; every change is one transaction, committed to disk before the call
// returns, so a change that was answered survives a crash of the process.
// Safe to use from several threads: changes go one at a time through one
// connection, reads run beside them on a few connections of their own.
class DeviceStore final : public Storage {
public:
    DeviceStore(std::string path, int maxPlaylistsPerDevice = 100);
    ~DeviceStore();
    DeviceStore(const DeviceStore &) = delete;
    DeviceStore &operator=(const DeviceStore &) = delete;

    // Opens or creates the file and runs the migrations it lacks. False with
    // a reason when the file cannot be opened, is not a database, or was
    // written by a newer schema than this program knows.
    bool open(std::string *error) override;
    const std::string &path() const { return m_path; }

    std::optional<Registration> authenticate(const std::string &deviceId, const std::string &appType,
                                             const std::string &version,
                                             const std::vector<PlaylistFields> &starters,
                                             const std::function<bool()> &mayRegister = {}) override;

    // Registers new devices, each with `starters`, in one transaction: for
    // loading many at once. Their devices in order in `out`; false (nothing
    // stored) on a storage failure or when one of them exists already.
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
    ExpirySweep m_sweeper;
};

} // namespace service
