#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

#include <memory>

#include "models/playlist_model.h"
#include "repositories/net/http_client.h"

// What the provider login of a playlist address found.
enum class LoginOutcome {
    account,     // an Xtream Codes account answered
    expired,     // an account that has expired (the panel still answers)
    refused,     // a panel that refused the credentials (or a banned account)
    notPanel,    // the address is no panel (404, a web page, some other answer): a plain list
    unreachable, // the provider failed just now (time-out, connection error, 5xx)
};
QString loginOutcomeName(LoginOutcome outcome);

// How the start-up call of the device service ended.
enum class ServiceOutcome {
    ok,            // the answer was taken and the device's playlist opened
    offline,       // the service failed; the last answer it gave was used instead
    unreachable,   // no answer (down, hanging, a time-out, a 5xx), and none kept from before
    notUnderstood, // an answer that could not be read, and none kept from before
    notOpened,     // the answer was taken but its playlist could not be opened
};
class StorageRepository;
class UtilRepository;
class DataEncodeRepository;

// What a provider's login answer says about the account, for the account
// panel; empty texts and -1 where the panel sent nothing.
struct AccountDetails {
    QString userName;
    QString status; // as the panel wrote it ("Active", "Expired", ...)
    int activeConnections = -1;
    int maxConnections = -1;

    bool operator==(const AccountDetails &) const = default;
};

// What a provider login found, and the account's expiry when it sent one.
struct LoginResult {
    LoginOutcome outcome = LoginOutcome::notPanel;
    std::optional<QString> expireAt;
    AccountDetails account;

    bool loggedIn() const
    {
        return outcome == LoginOutcome::account || outcome == LoginOutcome::expired;
    }
};

// What the device service said at start-up: its answer (or the one it gave
// last time), or why there is none.
struct DeviceAnswer {
    std::optional<QJsonObject> payload;
    ServiceOutcome failure = ServiceOutcome::unreachable;
    bool offline = false; // the payload is the kept answer of an earlier start
};

// The device's address and key from an answer of the device service.
struct DeviceIdentity {
    QString macAddress;
    QString deviceKey;
};

// The parts of a device answer the player takes over; the languages are
// already in place when it is returned.
struct TakenAnswer {
    bool ok = false;                          // false: the answer could not be read
    std::optional<PlayListList> playlists;    // absent when the answer has no "urls"
};

// Device service client, playlist address and login, the steps of opening a
// playlist. It tells nobody what it found: it returns it, and the opening
// flow of the state holders acts on it.
class PlaylistRepository {
public:
    PlaylistRepository(std::unique_ptr<HttpClient> http, StorageRepository &storage,
                       UtilRepository &util, DataEncodeRepository &encode);
    ~PlaylistRepository();

    HttpClient &http() { return *m_http; }

    // --- device service (playlist_repository.cpp) ---------------------------

    // Identifies the device to the device service and keeps its answer for
    // the next start; when the service fails, the answer it gave last time
    // (kept in the core store) serves instead.
    QCoro::Task<DeviceAnswer> load();
    // One call of the device service: its decoded answer, or why there is none.
    QCoro::Task<DeviceAnswer> authenticate();
    // Keeps an answer for a start without the service.
    void keepAnswer(const QJsonObject &payload);
    // The device's address and key in an answer; the address is kept for
    // the next start, which shows it before the service has answered.
    DeviceIdentity takeIdentity(const QJsonObject &payload);
    // Takes over the languages of an answer (list, chosen code, word table)
    // and reads its playlists.
    TakenAnswer takeAnswer(const QJsonObject &data);
    // Adds (empty id) or edits a playlist on the device service: the
    // playlist as the service stored it, or null on any failure.
    // `type` is "general" (M3U) or "xc" (Xtream Codes).
    QCoro::Task<PlayListModelPtr> editPlaylist(QString playlistId, QString name, QString url,
                                               QString type);
    // Deletes a playlist on the device service and lets its store go (its
    // data stay on disk); false on any failure.
    QCoro::Task<bool> deletePlaylist(QString playlistId);

    // --- opening a playlist (playlist_opening.cpp) --------------------------

    // The playlist to open in `list`: the one with `playlistId`, else the
    // remembered one, else the first. Throws when the list is empty.
    PlayListModelPtr choosePlaylist(const PlayListList &list, const QString &playlistId) const;
    // Takes the stream format of its address, remembers it as the playlist
    // opened last and switches the data store to it.
    QCoro::Task<> switchTo(PlayListModelPtr playlist);
    // Whether the playlist counts as an Xtream Codes account after a login
    // with `outcome`; keeps the answer for a later login that cannot reach
    // the provider.
    bool keepPlaylistKind(LoginOutcome outcome, const QString &url);

    // --- playlist address and login (playlist_login.cpp) --------------------
    // Sets serverUrl, username, password and apiBaseUrl of the open playlist
    // from its address, then logs in.
    QCoro::Task<bool> checkIsXtreme(const QString &url);
    // True when apiBaseUrl answers as an Xtream Codes account.
    QCoro::Task<bool> login();
    // The login of apiBaseUrl and what it found.
    QCoro::Task<LoginResult> tryLogin();
    // Sets serverUrl, username, password and apiBaseUrl from a playlist address.
    void setOpenPlaylistAddress(const QString &url);
    // Sets liveStreamFormat ("m3u8" or "ts") from the playlist address.
    void setStreamFormat(const QString &url);
    // --- end of playlist address and login ----------------------------------

private:
    std::unique_ptr<HttpClient> m_http;
    StorageRepository &m_storage;
    UtilRepository &m_util;
    DataEncodeRepository &m_encode;

    struct ServiceAnswer {
        bool ok = false;
        bool outage = false; // failed for want of an answer (down, time-out, 5xx)
        QByteArray body;
        QString error;
    };
    QCoro::Task<ServiceAnswer> post(QString path, QByteArray body);
    // The answer's languages become the word table; throws on a malformed list.
    void takeLanguages(const QJsonValue &languages);
    bool deleted(const QString &playlistId, const QByteArray &answer);
};
