// The device service client (identify, add, edit, delete) and the opening of
// a playlist. Requests and answers carry the device identity and playlist
// addresses with passwords: none of it is logged.

#include "repositories/playlist/playlist_repository.h"

#include <QCoroTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <initializer_list>
#include <utility>

#include "blocs/bloc_context.h"
#include "blocs/content/content_bloc.h"
#include "blocs/playlist/playlist_bloc.h"
#include "logger_setup.h"
#include "models/json_value.h"
#include "repositories/data_encode/data_encode_repository.h"
#include "repositories/storage/storage_repository.h"
#include "repositories/util/util_repository.h"
#include "shared/navigation/dialog_host.h"
#include "shared/navigation/navigator.h"
#include "shared/utils/app_values.h"
#include "shared/utils/language_strings.h"

PlaylistRepository::PlaylistRepository(std::unique_ptr<HttpClient> http,
                                       StorageRepository &storage, UtilRepository &util,
                                       DataEncodeRepository &encode)
    : m_http(std::move(http)), m_storage(storage), m_util(util), m_encode(encode)
{
}

namespace {

const vlog::Logger &log()
{
    return vlog::Logger::get(QStringLiteral("PlaylistRepository"));
}

// A JSON object text whose keys keep the given order (the service reads
// the request fields in this order).
QString orderedJson(std::initializer_list<std::pair<const char *, QString>> fields)
{
    QString text = QStringLiteral("{");
    bool first = true;
    for (const auto &[key, value] : fields) {
        if (!first)
            text += QLatin1Char(',');
        first = false;
        const QByteArray pair = QJsonDocument(QJsonArray{QString::fromLatin1(key), value})
                                    .toJson(QJsonDocument::Compact);
        // "[\"key\",\"value\"]" -> "\"key\":\"value\""
        QString inner = QString::fromUtf8(pair.mid(1, pair.size() - 2));
        const qsizetype comma = QString::fromLatin1(key).size() + 2;
        inner[comma] = QLatin1Char(':');
        text += inner;
    }
    return text + QLatin1Char('}');
}

QString encodedDeviceId()
{
    return QString::fromLatin1(appValues().deviceId.toUtf8().toBase64());
}

// Text form of an answer field; absent or null gives "".
QString answerText(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return {};
    return LooseValue::fromJson(value).textForm();
}

QUrl serviceUrl(const char *path)
{
    return QUrl(appValues().serviceBaseUrl + QLatin1String(path));
}

} // namespace

// --- device service ----------------------------------------------------------

QCoro::Task<> PlaylistRepository::load(BlocContext *context)
{
    const QPointer<BlocContext> place(context);
    QJsonObject decoded;
    try {
        const QString request = orderedJson({{"app_device_id", encodedDeviceId()},
                                             {"app_type", QStringLiteral("windows")},
                                             {"version", QStringLiteral("1.0.0")}});
        const QByteArray body =
            QJsonDocument(QJsonObject{{QStringLiteral("data"), m_encode.customEncode(request)}})
                .toJson(QJsonDocument::Compact);
        const QUrl url = serviceUrl("/authenticate");
        const QByteArray answer = co_await m_http->postJson(url, body);

        const QJsonDocument doc = QJsonDocument::fromJson(answer);
        if (!doc.isObject()) {
            log().warning(QStringLiteral("device service answer is not an object"));
            co_return;
        }
        const QJsonValue data = doc.object().value(QLatin1String("data"));
        if (data.isUndefined() || data.isNull()) {
            log().warning(QStringLiteral("device service answer without data"));
            co_return;
        }
        if (!data.isString()) {
            log().warning(QStringLiteral("device service data is not a text"));
            co_return;
        }
        const std::optional<QJsonValue> payload = m_encode.customDecode(data.toString());
        if (!payload || !payload->isObject()) {
            log().warning(QStringLiteral("device service data is not an object"));
            co_return;
        }
        decoded = payload->toObject();
    } catch (const std::exception &e) {
        log().warning(QStringLiteral("device service not reached: %1").arg(e.what()));
        co_return;
    }

    appValues().deviceKey = answerText(decoded, "device_key");
    appValues().macAddress = answerText(decoded, "mac_address");
    try {
        // Shown at the next start before the service has answered.
        m_storage.saveCoreData(QString::fromLatin1(StorageKeys::macAddress),
                               appValues().macAddress);
    } catch (const std::exception &e) {
        log().warning(QStringLiteral("address not kept: %1").arg(e.what()));
    }
    if (!place)
        co_return;
    loadData(place.data(), decoded); // runs on; the caller does not wait for it
}

QCoro::Task<> PlaylistRepository::loadData(BlocContext *context, QJsonObject data)
{
    const QPointer<BlocContext> place(context);
    PlayListList playlists;
    bool hasPlaylists = false;
    try {
        const QJsonValue languages = data.value(QLatin1String("languages"));
        if (!languages.isUndefined() && !languages.isNull()) {
            if (!languages.isArray())
                throw std::runtime_error("languages is not a list");
            QVariantList list;
            for (const QJsonValue &entry : languages.toArray()) {
                if (!entry.isObject())
                    throw std::runtime_error("a language that is not an object");
                list.append(entry.toObject().toVariantMap());
            }
            m_storage.saveCoreListData(list);

            const auto hasCode = [&list](const QString &code) {
                for (const QVariant &entry : std::as_const(list))
                    if (entry.toMap().value(QStringLiteral("code")).toString() == code)
                        return true;
                return false;
            };
            const QString languageKey = QString::fromLatin1(StorageKeys::languageCode);
            QString code = m_storage.getCoreData(languageKey);
            if (code.isEmpty() || !hasCode(code)) {
                code = QStringLiteral("en");
                // A list without English: its first language rather than no words at all.
                if (!hasCode(code) && !list.isEmpty()) {
                    const QString firstCode =
                        list.first().toMap().value(QStringLiteral("code")).toString();
                    if (!firstCode.isEmpty())
                        code = firstCode;
                }
                m_storage.saveCoreData(languageKey, code);
            }
            appValues().selectedLanguageCode = code;
            if (auto words = LanguageStrings::wordsFor(list, code))
                LanguageStrings::setData(std::move(*words));
        }

        const QJsonValue urls = data.value(QLatin1String("urls"));
        if (!urls.isUndefined() && !urls.isNull()) {
            if (!urls.isArray())
                throw std::runtime_error("urls is not a list");
            hasPlaylists = true;
            for (const QJsonValue &entry : urls.toArray()) {
                // One malformed entry must not keep the device's other playlists away.
                try {
                    if (!entry.isObject())
                        throw PlayListModelError("a playlist entry that is not an object");
                    playlists.append(PlayListModel::fromJson(entry.toObject()));
                } catch (const std::exception &e) {
                    log().warning(QStringLiteral("playlist entry skipped: %1").arg(e.what()));
                }
            }
        }
    } catch (const std::exception &e) {
        log().warning(QStringLiteral("device service answer not taken: %1").arg(e.what()));
        co_return;
    }

    if (!hasPlaylists || !place)
        co_return;
    place->read<PlayListBloc>().updatePlayList(playlists);
    const std::chrono::milliseconds settle(50);
    co_await QCoro::sleepFor(settle);
    if (!place)
        co_return;

    if (playlists.isEmpty()) {
        // Nothing to open: the playlist screen (over the home screen, so Back
        // leads somewhere) is where the user can add the first one.
        auto &navigator = Navigator::instance();
        navigator.replaceAll(QStringLiteral("HomeScreen"));
        navigator.push(QStringLiteral("PlaylistScreen"),
                       {{QStringLiteral("emptyDevice"), true}});
        DialogHost::instance().showAlertDialog(
            UtilRepository::getText(QStringLiteral("playlist"), QStringLiteral("Playlist")),
            QStringLiteral("This device has no playlists yet. Add one here, or on the website "
                           "with the MAC address and device key shown on this screen."));
        co_return;
    }
    try {
        co_await select(place.data(), QString(), true);
    } catch (const std::exception &e) {
        log().warning(QStringLiteral("playlist not opened: %1").arg(e.what()));
    }
}

QCoro::Task<bool> PlaylistRepository::editPlaylist(BlocContext *context, QString playlistId,
                                                   QString name, QString url, QString type)
{
    const QPointer<BlocContext> place(context);
    try {
        const QString request = orderedJson({{"app_device_id", encodedDeviceId()},
                                             {"app_type", QStringLiteral("windows")},
                                             {"mac_address", appValues().macAddress},
                                             {"playlist_id", playlistId},
                                             {"playlist_name", name},
                                             {"playlist_url", url},
                                             {"playlist_type", type}});
        const QByteArray body =
            QJsonDocument(QJsonObject{{QStringLiteral("data"), m_encode.customEncode(request)}})
                .toJson(QJsonDocument::Compact);
        const QUrl url = serviceUrl("/playlists");
        const QByteArray answer = co_await m_http->postJson(url, body);
        const QJsonDocument doc = QJsonDocument::fromJson(answer);
        if (!doc.isObject())
            co_return false;
        const PlayListModelPtr stored = PlayListModel::fromJson(doc.object());
        if (!place)
            co_return false;

        auto &bloc = place->read<PlayListBloc>();
        PlayListList list = bloc.state().playlistsOrEmpty();
        if (!playlistId.isEmpty()) {
            qsizetype at = -1;
            for (qsizetype i = 0; i < list.size(); ++i)
                if (list.at(i) && list.at(i)->id == playlistId) {
                    at = i;
                    break;
                }
            if (at < 0)
                co_return false;
            list[at] = stored;
            bloc.updatePlayList(list);
        } else {
            list.append(stored);
            bloc.updatePlayList(list);
            if (list.size() == 1)
                bloc.selectPlayList(place.data(), stored->id, false);
        }
        co_return true;
    } catch (const std::exception &e) {
        log().warning(QStringLiteral("playlist not stored: %1").arg(e.what()));
        co_return false;
    }
}

QCoro::Task<bool> PlaylistRepository::deletePlaylist(BlocContext *context, QString playlistId)
{
    const QPointer<BlocContext> place(context);
    try {
        const QString request = orderedJson({{"app_device_id", encodedDeviceId()},
                                             {"app_type", QStringLiteral("windows")},
                                             {"mac_address", appValues().macAddress},
                                             {"playlist_id", playlistId}});
        const QByteArray body =
            QJsonDocument(QJsonObject{{QStringLiteral("data"), m_encode.customEncode(request)}})
                .toJson(QJsonDocument::Compact);
        const QUrl url = serviceUrl("/playlists/delete");
        const QByteArray answer = co_await m_http->postJson(url, body);
        const QJsonDocument doc = QJsonDocument::fromJson(answer);
        if (!doc.isObject())
            co_return false;
        const QJsonValue status = doc.object().value(QLatin1String("status"));
        if (!status.isBool() || !status.toBool())
            co_return false;

        // Its data stay on disk; only the store is let go.
        m_storage.closeDataStorage(playlistId);
        if (!place)
            co_return true;

        auto &bloc = place->read<PlayListBloc>();
        PlayListList list = bloc.state().playlistsOrEmpty();
        qsizetype at = -1;
        for (qsizetype i = 0; i < list.size(); ++i)
            if (list.at(i) && list.at(i)->id == playlistId) {
                at = i;
                break;
            }
        if (at < 0)
            co_return true; // already gone from the list
        if (bloc.state().selectedPlaylistId == playlistId) {
            if (list.size() == 1)
                place->read<ContentBloc>().clear();
            else
                bloc.selectPlayList(place.data(), list.at(at > 0 ? at - 1 : 1)->id, false);
        }
        list.removeAt(at);
        bloc.updatePlayList(list);
        co_return true;
    } catch (const std::exception &e) {
        log().warning(QStringLiteral("playlist not deleted: %1").arg(e.what()));
        co_return false;
    }
}

// --- opening a playlist --------------------------------------------------------

QCoro::Task<> PlaylistRepository::select(BlocContext *context, QString playlistId, bool navigate)
{
    const QPointer<BlocContext> place(context);
    if (!place)
        throw std::runtime_error("no place to open a playlist from");
    const PlayListList list = place->read<PlayListBloc>().state().playlistsOrEmpty();
    if (list.isEmpty() || !list.first())
        throw std::runtime_error("there is no playlist to open");

    const QString recentKey = QString::fromLatin1(StorageKeys::recentPlaylistId);
    QString wanted = playlistId;
    if (wanted.isEmpty())
        wanted = m_storage.getCoreData(recentKey);
    if (wanted.isEmpty())
        wanted = list.first()->id;
    PlayListModelPtr playlist = list.first();
    for (const auto &p : list)
        if (p && p->id == wanted) {
            playlist = p;
            break;
        }

    setStreamFormat(playlist->url);
    m_storage.saveCoreData(recentKey, playlist->id);
    co_await m_storage.initDataStroage(playlist->id);
    if (!place)
        co_return;
    if (navigate)
        place->read<PlayListBloc>().selectPlayList(place.data(), playlist->id, true);

    const bool isXtreme = co_await checkIsXtreme(place.data(), playlist->url);
    if (!place)
        co_return;
    openPlaylist().isM3uPlaylist = !isXtreme;
    place->read<ContentBloc>().loadContents(isXtreme ? QString() : playlist->url);

    if (navigate) {
        const std::chrono::milliseconds homeDelay(m_homeDelayMs);
        co_await QCoro::sleepFor(homeDelay);
        if (place)
            Navigator::instance().replaceAll(QStringLiteral("HomeScreen"));
    }
}
