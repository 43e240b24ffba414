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

} // namespace

// --- device service ----------------------------------------------------------
//
// The coroutines here keep every awaited value in a named variable and never
// leave from inside a try block (the compiler in use mishandles both); what can
// throw runs in the plain functions below.

namespace {

// The request body: {"data": transport text of the request object}.
std::optional<QByteArray> requestBody(const DataEncodeRepository &encode, const QString &request)
{
    try {
        return QJsonDocument(QJsonObject{{QStringLiteral("data"), encode.customEncode(request)}})
            .toJson(QJsonDocument::Compact);
    } catch (const std::exception &e) {
        log().warning(QStringLiteral("request not encoded: %1").arg(e.what()));
        return std::nullopt;
    }
}

// The decoded payload of an /authenticate answer, or nothing.
std::optional<QJsonObject> authenticatePayload(const DataEncodeRepository &encode,
                                               const QByteArray &answer)
{
    try {
        const QJsonDocument doc = QJsonDocument::fromJson(answer);
        if (!doc.isObject()) {
            log().warning(QStringLiteral("device service answer is not an object"));
            return std::nullopt;
        }
        const QJsonValue data = doc.object().value(QLatin1String("data"));
        if (data.isUndefined() || data.isNull() || !data.isString()) {
            log().warning(QStringLiteral("device service answer without data"));
            return std::nullopt;
        }
        const std::optional<QJsonValue> payload = encode.customDecode(data.toString());
        if (!payload || !payload->isObject()) {
            log().warning(QStringLiteral("device service data is not an object"));
            return std::nullopt;
        }
        return payload->toObject();
    } catch (const std::exception &e) {
        log().warning(QStringLiteral("device service data not decoded: %1").arg(e.what()));
        return std::nullopt;
    }
}

std::optional<QJsonObject> plainObject(const QByteArray &answer)
{
    const QJsonDocument doc = QJsonDocument::fromJson(answer);
    if (!doc.isObject())
        return std::nullopt;
    return doc.object();
}

} // namespace

QCoro::Task<PlaylistRepository::ServiceAnswer> PlaylistRepository::post(QString path,
                                                                        QByteArray body)
{
    ServiceAnswer answer;
    const QUrl url(appValues().serviceBaseUrl + path);
    try {
        QCoro::Task<QByteArray> request = m_http->postJson(url, body);
        answer.body = co_await request;
        answer.ok = true;
    } catch (const std::exception &e) {
        log().warning(QStringLiteral("device service %1 failed: %2").arg(path, QString::fromUtf8(e.what())));
    }
    co_return answer;
}

QCoro::Task<> PlaylistRepository::load(BlocContext *context)
{
    const QPointer<BlocContext> place(context);
    const std::optional<QByteArray> body =
        requestBody(m_encode, orderedJson({{"app_device_id", encodedDeviceId()},
                                           {"app_type", QStringLiteral("windows")},
                                           {"version", QStringLiteral("1.0.0")}}));
    if (!body)
        co_return;
    QCoro::Task<ServiceAnswer> request = post(QStringLiteral("/authenticate"), *body);
    const ServiceAnswer answer = co_await request;
    if (!answer.ok)
        co_return;
    const std::optional<QJsonObject> decoded = authenticatePayload(m_encode, answer.body);
    if (!decoded)
        co_return;

    appValues().deviceKey = answerText(*decoded, "device_key");
    appValues().macAddress = answerText(*decoded, "mac_address");
    try {
        // Shown at the next start before the service has answered.
        m_storage.saveCoreData(QString::fromLatin1(StorageKeys::macAddress),
                               appValues().macAddress);
    } catch (const std::exception &e) {
        log().warning(QStringLiteral("address not kept: %1").arg(e.what()));
    }
    if (!place)
        co_return;
    loadData(place.data(), *decoded); // runs on; the caller does not wait for it
}

bool PlaylistRepository::takeAnswer(const QJsonObject &data, PlayListList &playlists,
                                    bool &hasPlaylists)
{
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
        return true;
    } catch (const std::exception &e) {
        log().warning(QStringLiteral("device service answer not taken: %1").arg(e.what()));
        return false;
    }
}

QCoro::Task<> PlaylistRepository::loadData(BlocContext *context, QJsonObject data)
{
    const QPointer<BlocContext> place(context);
    PlayListList playlists;
    bool hasPlaylists = false;
    if (!takeAnswer(data, playlists, hasPlaylists) || !hasPlaylists || !place)
        co_return;
    place->read<PlayListBloc>().updatePlayList(playlists);
    QCoro::Task<> settle = QCoro::sleepFor(std::chrono::milliseconds(50));
    co_await settle;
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
        QCoro::Task<> opening = select(place.data(), QString(), true);
        co_await opening;
    } catch (const std::exception &e) {
        log().warning(QStringLiteral("playlist not opened: %1").arg(e.what()));
    }
}

bool PlaylistRepository::applyEdit(BlocContext *context, const QString &playlistId,
                                   const QByteArray &answer)
{
    try {
        const std::optional<QJsonObject> object = plainObject(answer);
        if (!object || !context)
            return false;
        const PlayListModelPtr stored = PlayListModel::fromJson(*object);
        auto &bloc = context->read<PlayListBloc>();
        PlayListList list = bloc.state().playlistsOrEmpty();
        if (!playlistId.isEmpty()) {
            qsizetype at = -1;
            for (qsizetype i = 0; i < list.size(); ++i)
                if (list.at(i) && list.at(i)->id == playlistId) {
                    at = i;
                    break;
                }
            if (at < 0)
                return false;
            list[at] = stored;
            bloc.updatePlayList(list);
        } else {
            list.append(stored);
            bloc.updatePlayList(list);
            if (list.size() == 1)
                bloc.selectPlayList(context, stored->id, false);
        }
        return true;
    } catch (const std::exception &e) {
        log().warning(QStringLiteral("playlist answer not taken: %1").arg(e.what()));
        return false;
    }
}

QCoro::Task<bool> PlaylistRepository::editPlaylist(BlocContext *context, QString playlistId,
                                                   QString name, QString url, QString type)
{
    const QPointer<BlocContext> place(context);
    const std::optional<QByteArray> body =
        requestBody(m_encode, orderedJson({{"app_device_id", encodedDeviceId()},
                                           {"app_type", QStringLiteral("windows")},
                                           {"mac_address", appValues().macAddress},
                                           {"playlist_id", playlistId},
                                           {"playlist_name", name},
                                           {"playlist_url", url},
                                           {"playlist_type", type}}));
    if (!body)
        co_return false;
    QCoro::Task<ServiceAnswer> request = post(QStringLiteral("/playlists"), *body);
    const ServiceAnswer answer = co_await request;
    if (!answer.ok || !place)
        co_return false;
    co_return applyEdit(place.data(), playlistId, answer.body);
}

bool PlaylistRepository::applyDelete(BlocContext *context, const QString &playlistId,
                                     const QByteArray &answer)
{
    try {
        const std::optional<QJsonObject> object = plainObject(answer);
        if (!object)
            return false;
        const QJsonValue status = object->value(QLatin1String("status"));
        if (!status.isBool() || !status.toBool())
            return false;

        // Its data stay on disk; only the store is let go.
        m_storage.closeDataStorage(playlistId);
        if (!context)
            return true;

        auto &bloc = context->read<PlayListBloc>();
        PlayListList list = bloc.state().playlistsOrEmpty();
        qsizetype at = -1;
        for (qsizetype i = 0; i < list.size(); ++i)
            if (list.at(i) && list.at(i)->id == playlistId) {
                at = i;
                break;
            }
        if (at < 0)
            return true; // already gone from the list
        if (bloc.state().selectedPlaylistId == playlistId) {
            if (list.size() == 1)
                context->read<ContentBloc>().clear();
            else
                bloc.selectPlayList(context, list.at(at > 0 ? at - 1 : 1)->id, false);
        }
        list.removeAt(at);
        bloc.updatePlayList(list);
        return true;
    } catch (const std::exception &e) {
        log().warning(QStringLiteral("playlist deletion not taken: %1").arg(e.what()));
        return false;
    }
}

QCoro::Task<bool> PlaylistRepository::deletePlaylist(BlocContext *context, QString playlistId)
{
    const QPointer<BlocContext> place(context);
    const std::optional<QByteArray> body =
        requestBody(m_encode, orderedJson({{"app_device_id", encodedDeviceId()},
                                           {"app_type", QStringLiteral("windows")},
                                           {"mac_address", appValues().macAddress},
                                           {"playlist_id", playlistId}}));
    if (!body)
        co_return false;
    QCoro::Task<ServiceAnswer> request = post(QStringLiteral("/playlists/delete"), *body);
    const ServiceAnswer answer = co_await request;
    if (!answer.ok)
        co_return false;
    co_return applyDelete(place.data(), playlistId, answer.body);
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
    QCoro::Task<> opening = m_storage.initDataStroage(playlist->id);
    co_await opening;
    if (!place)
        co_return;
    if (navigate)
        place->read<PlayListBloc>().selectPlayList(place.data(), playlist->id, true);

    QCoro::Task<bool> login = checkIsXtreme(place.data(), playlist->url);
    const bool isXtreme = co_await login;
    if (!place)
        co_return;
    openPlaylist().isM3uPlaylist = !isXtreme;
    place->read<ContentBloc>().loadContents(isXtreme ? QString() : playlist->url);

    if (navigate) {
        QCoro::Task<> wait = QCoro::sleepFor(std::chrono::milliseconds(m_homeDelayMs));
        co_await wait;
        if (place)
            Navigator::instance().replaceAll(QStringLiteral("HomeScreen"));
    }
}
