// The device service client (identify, add, edit, delete); the opening of a
// playlist is in playlist_opening.cpp. Requests and answers carry the device identity and playlist
// addresses with passwords: none of it is logged.

#include "repositories/playlist/playlist_repository.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "logger_setup.h"
#include "models/json_value.h"
#include "repositories/data_encode/data_encode_repository.h"
#include "repositories/storage/storage_repository.h"
#include "repositories/util/util_repository.h"
#include "shared/utils/app_values.h"
#include "shared/utils/language_strings.h"

PlaylistRepository::PlaylistRepository(std::unique_ptr<HttpClient> http,
                                       StorageRepository &storage, UtilRepository &util,
                                       DataEncodeRepository &encode)
    : m_http(std::move(http)), m_storage(storage), m_util(util), m_encode(encode)
{
}

PlaylistRepository::~PlaylistRepository() = default;

namespace {

const vlog::Logger &log()
{
    return vlog::Logger::get(QStringLiteral("PlaylistRepository"));
}

// A JSON object text whose keys keep the given order (the service reads
// the request fields in this order).
QString orderedJson(std::initializer_list<std::pair<const char *, QString>> fields)
{
    // Each pair is serialised as a compact two-element JSON array, which lets QJsonDocument escape
    // the value, and its brackets are cut off. No fields give "{}".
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
        // The comma sits after the opening quote, the key and the closing quote. For "version" (7
        // characters) it is at index 9 in "\"version\",\"1.0.0\"". This holds only for keys JSON
        // writes without escapes, like the plain literals passed here.
        const qsizetype comma = QString::fromLatin1(key).size() + 2;
        inner[comma] = QLatin1Char(':');
        text += inner;
    }
    return text + QLatin1Char('}');
}

QString encodedDeviceId()
{
    // The device id's UTF-8 bytes in Base64, read back as Latin-1 text, which Base64 output always
    // is.
    return QString::fromLatin1(appValues().deviceId().toUtf8().toBase64());
}

// Text form of an answer field; absent or null gives "".
QString answerText(const QJsonObject &object, const char *key)
{
    // Any other JSON value, not only a string, is turned into text through LooseValue.
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return {};
    return LooseValue::fromJson(value).textForm();
}

} // namespace

// --- device service ----------------------------------------------------------
//
// The coroutines here keep the rules of shared/utils/gcc12_coroutines.h; what can
// throw runs in the plain functions below.

namespace {

// The request body: {"data": transport text of the request object}.
std::optional<QByteArray> requestBody(const DataEncodeRepository &encode, const QString &request)
{
    // A failure of customEncode is logged and gives nullopt, which the callers turn into
    // notUnderstood, an empty result or false.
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
    // The answer must be a JSON object whose "data" is a string, and that string must decode to an
    // object. Each failing check logs its own message without the answer's content and gives
    // nullopt.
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

// Parses an answer that is not encoded (the add/edit and delete answers). Anything but a top-level
// JSON object gives nullopt.
std::optional<QJsonObject> plainObject(const QByteArray &answer)
{
    const QJsonDocument doc = QJsonDocument::fromJson(answer);
    if (!doc.isObject())
        return std::nullopt;
    return doc.object();
}

} // namespace

// The URL is serviceBaseUrl with `path` appended as text, so paths start with "/".
QCoro::Task<PlaylistRepository::ServiceAnswer> PlaylistRepository::post(QString path,
                                                                        QByteArray body)
{
    ServiceAnswer answer;
    const QUrl url(appValues().serviceBaseUrl() + path);
    try {
        QCoro::Task<QByteArray> request = m_http->postJson(url, body);
        // `ok` is set only after the body has arrived. Any exception leaves it false with `error`
        // holding the message.
        answer.body = co_await request;
        answer.ok = true;
    } catch (const HttpError &e) {
        // No address configured counts as a service that cannot be reached.
        answer.outage = e.isOutage() || e.kind() == HttpError::Kind::invalidAddress;
        // `outage` is true only for this HTTP error path. Any other exception counts as an answer
        // that was not understood.
        answer.error = QString::fromUtf8(e.what());
    } catch (const std::exception &e) {
        answer.error = QString::fromUtf8(e.what());
    }
    if (!answer.ok)
        log().warning(QStringLiteral("device service %1 failed: %2").arg(path, answer.error));
    co_return answer;
}

QCoro::Task<DeviceAnswer> PlaylistRepository::authenticate()
{
    DeviceAnswer result;
    // The field order here is the order the service reads the request in.
    const std::optional<QByteArray> body =
        requestBody(m_encode, orderedJson({{"app_device_id", encodedDeviceId()},
                                           {"app_type", QStringLiteral("windows")},
                                           {"version", QStringLiteral("1.0.0")}}));
    if (!body) {
        result.failure = ServiceOutcome::notUnderstood;
        co_return result;
    }
    QCoro::Task<ServiceAnswer> request = post(QStringLiteral("/authenticate"), *body);
    const ServiceAnswer answer = co_await request;
    // `outage` decides between unreachable and notUnderstood for a request that got no usable
    // answer.
    if (!answer.ok) {
        result.failure =
            answer.outage ? ServiceOutcome::unreachable : ServiceOutcome::notUnderstood;
        co_return result;
    }
    result.payload = authenticatePayload(m_encode, answer.body);
    // `failure` is set to notUnderstood whether or not a payload was decoded, so it describes only
    // the case where `payload` is empty.
    result.failure = ServiceOutcome::notUnderstood;
    co_return result;
}

DeviceIdentity PlaylistRepository::takeIdentity(const QJsonObject &payload)
{
    // A field that is missing or null gives an empty string.
    const DeviceIdentity identity{answerText(payload, "mac_address"),
                                  answerText(payload, "device_key")};
    // A failed save is only logged. The identity is still returned.
    try {
        // Shown at the next start before the service has answered.
        m_storage.saveCoreData(QString::fromLatin1(StorageKeys::macAddress), identity.macAddress);
    } catch (const std::exception &e) {
        log().warning(QStringLiteral("address not kept: %1").arg(e.what()));
    }
    return identity;
}

namespace {

// The answer saved by keepAnswer. Stored text that is not a JSON object, or a read that throws,
// gives nullopt.
std::optional<QJsonObject> keptAnswer(const StorageRepository &storage)
{
    try {
        const QJsonDocument doc = QJsonDocument::fromJson(
            storage.getCoreData(QString::fromLatin1(StorageKeys::deviceAnswer)).toUtf8());
        if (doc.isObject())
            return doc.object();
    } catch (const std::exception &e) {
        log().warning(QStringLiteral("kept device answer unreadable: %1").arg(e.what()));
    }
    return std::nullopt;
}

} // namespace

// A fresh payload is saved for the next start and returned with offline false. Without one, the
// saved answer is used with offline true, and `failure` keeps the reason authenticate gave. When
// neither exists, `payload` stays empty.
QCoro::Task<DeviceAnswer> PlaylistRepository::load()
{
    QCoro::Task<DeviceAnswer> request = authenticate();
    DeviceAnswer answer = co_await request;
    if (answer.payload) {
        keepAnswer(*answer.payload);
        co_return answer;
    }
    // The device goes on with what the service said last time.
    answer.payload = keptAnswer(m_storage);
    if (answer.payload) {
        answer.offline = true;
        log().warning(QStringLiteral("device service failed; going on with its last answer"));
    }
    co_return answer;
}

// Saved as compact JSON under the deviceAnswer core key. A failed save is only logged, so a later
// offline start may find an older answer or none.
void PlaylistRepository::keepAnswer(const QJsonObject &payload)
{
    try {
        m_storage.saveCoreData(
            QString::fromLatin1(StorageKeys::deviceAnswer),
            QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact)));
    } catch (const std::exception &e) {
        log().warning(QStringLiteral("device answer not kept: %1").arg(e.what()));
    }
}

void PlaylistRepository::takeLanguages(const QJsonValue &languages)
{
    // Every entry is checked before anything is saved, so a malformed list changes neither the
    // stored list nor the chosen code.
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
    // The stored code is kept only if some entry has it. Otherwise "en" is used if present, else
    // the first entry's non-empty code. For [{code:"de"},{code:"fr"}] and a stored "it", the
    // result is "de". An empty list leaves "en". The new code is saved.
    if (code.isEmpty() || !hasCode(code)) {
        code = QStringLiteral("en");
        // A list without English: its first language rather than no words at all.
        if (!hasCode(code) && !list.isEmpty()) {
            const QString firstCode = list.first().toMap().value(QStringLiteral("code")).toString();
            if (!firstCode.isEmpty())
                code = firstCode;
        }
        m_storage.saveCoreData(languageKey, code);
    }
    appValues().setSelectedLanguageCode(code);
    // The word table is replaced only when wordsFor gives one. Otherwise the current words stay.
    if (auto words = LanguageStrings::wordsFor(list, code))
        LanguageStrings::setData(std::move(*words));
}

namespace {

// A non-array throws, and the whole answer is then not taken. A single bad entry is only skipped.
PlayListList playlistsOf(const QJsonValue &urls)
{
    if (!urls.isArray())
        throw std::runtime_error("urls is not a list");
    PlayListList playlists;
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
    return playlists;
}

bool present(const QJsonValue &value)
{
    return !value.isUndefined() && !value.isNull();
}

} // namespace

// Languages are taken before playlists. If "urls" then throws, the languages already saved stay in
// place, but the result is reset to ok false with no playlists. Missing keys are no error: ok
// true, with playlists absent when "urls" is missing.
TakenAnswer PlaylistRepository::takeAnswer(const QJsonObject &data)
{
    TakenAnswer taken;
    try {
        const QJsonValue languages = data.value(QLatin1String("languages"));
        if (present(languages))
            takeLanguages(languages);
        const QJsonValue urls = data.value(QLatin1String("urls"));
        if (present(urls))
            taken.playlists = playlistsOf(urls);
        taken.ok = true;
    } catch (const std::exception &e) {
        log().warning(QStringLiteral("device service answer not taken: %1").arg(e.what()));
        taken = {};
    }
    return taken;
}

namespace {

// The playlist in an add-or-edit answer, or null.
PlayListModelPtr storedPlaylist(const QByteArray &answer)
{
    // Null when the answer is not a JSON object or PlayListModel::fromJson throws.
    try {
        const std::optional<QJsonObject> object = plainObject(answer);
        if (object)
            return PlayListModel::fromJson(*object);
    } catch (const std::exception &e) {
        log().warning(QStringLiteral("playlist answer not taken: %1").arg(e.what()));
    }
    return nullptr;
}

} // namespace

QCoro::Task<PlayListModelPtr> PlaylistRepository::editPlaylist(QString playlistId, QString name,
                                                              QString url, QString type)
{
    // Same field order rule as authenticate. The MAC address comes from appValues, and an empty
    // playlistId asks for an add.
    const std::optional<QByteArray> body =
        requestBody(m_encode, orderedJson({{"app_device_id", encodedDeviceId()},
                                           {"app_type", QStringLiteral("windows")},
                                           {"mac_address", appValues().macAddress()},
                                           {"playlist_id", playlistId},
                                           {"playlist_name", name},
                                           {"playlist_url", url},
                                           {"playlist_type", type}}));
    if (!body)
        co_return PlayListModelPtr();
    QCoro::Task<ServiceAnswer> request = post(QStringLiteral("/playlists"), *body);
    const ServiceAnswer answer = co_await request;
    if (!answer.ok)
        co_return PlayListModelPtr();
    co_return storedPlaylist(answer.body);
}

// Only a boolean true "status" counts as deleted; "true" as text or 1 do not. If closing the store
// throws, the result is false even though the service has already deleted the playlist.
bool PlaylistRepository::deleted(const QString &playlistId, const QByteArray &answer)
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
        return true;
    } catch (const std::exception &e) {
        log().warning(QStringLiteral("playlist deletion not taken: %1").arg(e.what()));
        return false;
    }
}

QCoro::Task<bool> PlaylistRepository::deletePlaylist(QString playlistId)
{
    // Any failure in encoding, sending or reading the answer gives false. The store is closed only
    // on a confirmed deletion.
    const std::optional<QByteArray> body =
        requestBody(m_encode, orderedJson({{"app_device_id", encodedDeviceId()},
                                           {"app_type", QStringLiteral("windows")},
                                           {"mac_address", appValues().macAddress()},
                                           {"playlist_id", playlistId}}));
    if (!body)
        co_return false;
    QCoro::Task<ServiceAnswer> request = post(QStringLiteral("/playlists/delete"), *body);
    const ServiceAnswer answer = co_await request;
    if (!answer.ok)
        co_return false;
    co_return deleted(playlistId, answer.body);
}
