#pragma once

#include <QJsonObject>
#include <QPointer>
#include <QString>

#include <optional>

#include <memory>

#include "models/playlist_model.h"
#include "repositories/net/http_client.h"

class BlocContext;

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

// Device service client, playlist address and login, opening a playlist.
class PlaylistRepository {
public:
    PlaylistRepository(std::unique_ptr<HttpClient> http, StorageRepository &storage,
                       UtilRepository &util, DataEncodeRepository &encode);
    ~PlaylistRepository();

    HttpClient &http() { return *m_http; }

    // --- device service (playlist_repository.cpp) and opening a playlist
    //     (playlist_opening.cpp) -----------------------------------------------
    // `context` is the place the calling screen stands in: it gives the state
    // holders (playlists, content, account). The operations keep only a weak
    // reference to it across their waits.

    // Identifies the device to the device service and takes over its answer;
    // then opens the remembered playlist and shows the home screen. When the
    // service fails, the last answer it gave (kept in the core store) serves
    // instead, the playlist state says it is offline, and the service is asked
    // again now and then until it answers. Completes once the home screen is
    // shown or with what went wrong (the splash screen then says so).
    QCoro::Task<ServiceOutcome> load(BlocContext *context);
    // Takes over the languages and playlists of a decoded answer and opens a
    // playlist; false when that playlist could not be opened.
    QCoro::Task<bool> loadData(BlocContext *context, QJsonObject data);
    // Growing pause between the tries to reach the service again while
    // offline (tests shorten it).
    void setReconnectDelayMs(int ms) { m_reconnectDelayMs = ms; }
    // Adds (empty id) or edits a playlist on the device service and updates
    // the playlist list; false on any failure (the list is then unchanged).
    // `type` is "general" (M3U) or "xc" (Xtream Codes).
    QCoro::Task<bool> editPlaylist(BlocContext *context, QString playlistId, QString name,
                                   QString url, QString type);
    // Deletes a playlist on the device service and updates the list and the
    // selection; false on any failure (the list is then unchanged).
    QCoro::Task<bool> deletePlaylist(BlocContext *context, QString playlistId);
    // Opens a playlist ("" = the remembered one, else the first): switches the
    // data store, logs in and starts the catalogue load. With `navigate` it
    // also records the selection and shows the home screen 5 s later.
    // Throws when there is no playlist at all.
    QCoro::Task<> select(BlocContext *context, QString playlistId, bool navigate);

    // Wait before the start-up opening shows the home screen (tests shorten it).
    void setHomeDelayMs(int ms) { m_homeDelayMs = ms; }
    // --- end of device service and opening a playlist -----------------------

    // --- playlist address and login (playlist_login.cpp) --------------------
    // `context` owns the account state holder (UserBloc) that hears of the
    // expiry date a login returns; null when nobody listens.
    // Sets serverUrl, username, password and apiBaseUrl of the open playlist
    // from its address, then logs in.
    QCoro::Task<bool> checkIsXtreme(BlocContext *context, const QString &url);
    // True when apiBaseUrl answers as an Xtream Codes account.
    QCoro::Task<bool> login(BlocContext *context);
    // The login of apiBaseUrl and what it found; an expiry it returns goes to
    // the account state holder.
    QCoro::Task<LoginOutcome> tryLogin(BlocContext *context);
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
    int m_homeDelayMs = 5000;
    int m_reconnectDelayMs = 5000;
    bool m_reconnecting = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    // Device service helpers (playlist_repository.cpp).
    struct ServiceAnswer {
        bool ok = false;
        bool outage = false; // failed for want of an answer (down, time-out, 5xx)
        QByteArray body;
        QString error;
    };
    QCoro::Task<ServiceAnswer> post(QString path, QByteArray body);
    // One /authenticate call: its payload, or why there is none.
    struct Authenticated {
        std::optional<QJsonObject> payload;
        ServiceOutcome failure = ServiceOutcome::unreachable;
    };
    QCoro::Task<Authenticated> authenticate();
    void takeIdentity(const QJsonObject &payload);
    void keepAnswer(const QJsonObject &payload);
    QCoro::Task<> reconnect(QPointer<BlocContext> place);
    // The start-up opening's last step: the home screen, `ms` after it began.
    QCoro::Task<> showHomeAfter(QPointer<BlocContext> place, int ms);
    bool takeAnswer(const QJsonObject &data, PlayListList &playlists, bool &hasPlaylists);
    // The answer's languages become the word table; throws on a malformed list.
    void takeLanguages(const QJsonValue &languages);
    bool applyEdit(BlocContext *context, const QString &playlistId, const QByteArray &answer);
    bool applyDelete(BlocContext *context, const QString &playlistId, const QByteArray &answer);
};
