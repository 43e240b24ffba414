/*
 * Serves the player's three POST routes. Each request is first charged to its client address's
 * rate bucket. Its body is then unwrapped from {"data": transport text} into an inner JSON object,
 * and the device identity in that object is checked. /authenticate finds or registers the device
 * and answers with a scrambled transport text built from three separately encoded pieces.
 * /playlists adds or edits a playlist and /playlists/delete removes one, both only after authorise
 * has matched the device and its MAC address. Every refusal is {"status":false,"error":...} with
 * an HTTP status, and helpers that fail write that answer themselves, so a route only returns.
 */
#include "protocol.h"

#include "json_writer.h"
#include "metrics.h"
#include "playlist_address.h"
#include "transport.h"
#include "words.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <httplib.h>

namespace service {

namespace {

// JsonWriter escapes the message, and the status is set together with the body.
void jsonError(httplib::Response &res, int status, const std::string &message)
{
    std::string out;
    JsonWriter w(out, false);
    w.beginObject().kvBool("status", false).kv("error", message).endObject();
    res.status = status;
    res.set_content(out, "application/json");
}

// The same wait goes into the Retry-After header and into the message: 7 s gives "Retry-After: 7"
// and "...; try again in 7 s" with status 429.
void refuseForNow(httplib::Response &res, std::chrono::seconds wait, const std::string &what)
{
    res.set_header("Retry-After", std::to_string(wait.count()));
    jsonError(res, 429, what + "; try again in " + std::to_string(wait.count()) + " s");
}

// True (with the answer made) when the client has used up its requests for now.
bool tooMany(httplib::Response &res, RateLimiter &limiter, const std::string &client)
{
    // take spends a token whenever it answers 0, so each request must call this exactly once and
    // before any other work; a malformed body still counts.
    const auto wait = limiter.take(client);
    if (wait.count() == 0)
        return false;
    Metrics::instance().rateLimited(Metrics::Limit::DeviceRequests);
    refuseForNow(res, wait, "too many requests from this address");
    return true;
}

// A request object as the player sends it: {"data": transport text} whose
// payload is a JSON object. Empty on any malformation (the message says why).
std::optional<QJsonObject> decodeRequest(const httplib::Request &req, std::string *why)
{
    QJsonParseError perr{};
    const QJsonDocument outer = QJsonDocument::fromJson(QByteArray::fromStdString(req.body), &perr);
    if (perr.error != QJsonParseError::NoError || !outer.isObject()) {
        *why = "body is not a JSON object";
        return std::nullopt;
    }
    // The inner request must be a string under "data"; a missing key gives an undefined value,
    // which also fails isString.
    const QJsonValue data = outer.object().value(QStringLiteral("data"));
    if (!data.isString()) {
        *why = "\"data\" must be a transport text";
        return std::nullopt;
    }
    // transport::decode yields no value for text it cannot read; the callers report that as a 400.
    const auto json = transport::decode(data.toString().toStdString());
    if (!json) {
        *why = "\"data\" is not a valid transport text";
        return std::nullopt;
    }
    // The decoded text is parsed a second time, and only an object is accepted, so an inner array
    // or scalar is refused just like bad JSON.
    const QJsonDocument inner = QJsonDocument::fromJson(QByteArray::fromStdString(*json), &perr);
    if (perr.error != QJsonParseError::NoError || !inner.isObject()) {
        *why = "\"data\" does not carry a JSON object";
        return std::nullopt;
    }
    return inner.object();
}

// A required text field; an absent field or one of another kind is an error.
bool textField(const QJsonObject &o, const char *name, std::string *out, std::string *why)
{
    // Only the kind is checked: an empty string passes, so callers that need content test for
    // emptiness themselves, as deviceIdentity and playlistFields do.
    const QJsonValue v = o.value(QLatin1String(name));
    if (!v.isString()) {
        *why = std::string("\"") + name + "\" must be a text";
        return false;
    }
    *out = v.toString().toStdString();
    return true;
}

// The device identity arrives as base64 of its UTF-8 bytes.
bool deviceIdentity(const QJsonObject &o, std::string *deviceId, std::string *appType, std::string *why)
{
    std::string encoded;
    // Both fields must be present as text before anything is decoded, so a missing app_type is
    // reported even when the identity is also bad.
    if (!textField(o, "app_device_id", &encoded, why) || !textField(o, "app_type", appType, why))
        return false;
    const auto decoded = transport::fromBase64(encoded);
    // One message covers four cases: an empty field, text that is not base64, base64 of nothing,
    // and bytes for which utf8Length yields no length.
    if (encoded.empty() || !decoded || decoded->empty() || !address::utf8Length(*decoded)) {
        *why = "\"app_device_id\" must be base64 of a UTF-8 device identity";
        return false;
    }
    if (appType->empty()) {
        *why = "\"app_type\" must not be empty";
        return false;
    }
    *deviceId = *decoded;
    return true;
}

std::string playlistJson(const Playlist &p)
{
    std::string out;
    JsonWriter w(out, false);
    // is_protected is written as the number 1 or 0, not as a JSON boolean.
    w.beginObject()
        .kv("id", p.id)
        .kv("name", p.name)
        .kv("url", p.url)
        .kv("is_protected", p.isProtected ? 1 : 0)
        .kv("playlist_type", p.type)
        .endObject();
    return out;
}

// The "languages" list of every answer, with blanks after it up to whole
// base64 groups, as base64.
const std::string &languagesBase64()
{
    // Built once, on first use; a function-local static is initialised under the language's
    // thread-safe guard, so concurrent first requests share one result.
    static const std::string b64 = [] {
        std::string json = words::languagesJson();
        // Pads to a multiple of 3 bytes so that the base64 has no "=" and can sit between the
        // other pieces. A 10-byte text gets (3 - 1) % 3 = 2 blanks and becomes 12 bytes, four
        // whole groups; a 12-byte text gets (3 - 0) % 3 = 0.
        json.append((3 - json.size() % 3) % 3, ' ');
        return transport::toBase64(json);
    }();
    return b64;
}

// Shared checks of the playlist requests: a well-formed body, a known device
// and its own MAC address (the address identifies the device to its owner,
// so a request must carry the one the device was given).
struct PlaylistRequest {
    // The whole inner request is kept so that the route can read the playlist fields after the
    // shared checks.
    QJsonObject fields;
    Device device;
    // Present as text but possibly empty; /playlists reads an empty id as "add".
    std::string playlistId;
};

std::optional<PlaylistRequest> authorise(Storage &store, const httplib::Request &req, httplib::Response &res)
{
    std::string why, deviceId, appType, mac;
    PlaylistRequest out;
    const auto request = decodeRequest(req, &why);
    // The checks stop at the first failure, and why holds that failure's message.
    if (!request || !deviceIdentity(*request, &deviceId, &appType, &why)
        || !textField(*request, "mac_address", &mac, &why)
        || !textField(*request, "playlist_id", &out.playlistId, &why)) {
        jsonError(res, 400, why);
        return std::nullopt;
    }
    // Looked up by identity and app type together, so the same identity under another app type is
    // a different device.
    const auto device = store.findDevice(deviceId, appType);
    if (!device) {
        jsonError(res, 404, "unknown device");
        return std::nullopt;
    }
    // The address compared against comes from the stored device, so a request can only act on the
    // device whose address it repeats.
    if (device->macAddress != mac) {
        jsonError(res, 403, "the MAC address does not belong to this device");
        return std::nullopt;
    }
    out.fields = *request;
    out.device = *device;
    return out;
}

// The playlist fields of an add or edit, within the bounds of the store.
bool playlistFields(const QJsonObject &request, PlaylistFields *out, std::string *why)
{
    if (!textField(request, "playlist_name", &out->name, why) || !textField(request, "playlist_url", &out->url, why)
        || !textField(request, "playlist_type", &out->type, why))
        return false;
    // The type is checked before the URL and the name, so a request with several bad fields
    // reports the type first.
    if (out->type != "general" && out->type != "xc") {
        *why = "\"playlist_type\" must be \"general\" or \"xc\"";
        return false;
    }
    if (out->url.empty()) {
        *why = "\"playlist_url\" must not be empty";
        return false;
    }
    // This limit counts bytes, while the name limit below counts characters from utf8Length.
    if (out->url.size() > address::maxAddressBytes) {
        *why = "\"playlist_url\" is longer than " + std::to_string(address::maxAddressBytes) + " bytes";
        return false;
    }
    if (address::utf8Length(out->name).value_or(0) > address::maxNameCharacters) {
        *why = "\"playlist_name\" is longer than " + std::to_string(address::maxNameCharacters) + " characters";
        return false;
    }
    return true;
}

void storeFailure(httplib::Response &res, Storage::Result result, const Storage &store)
{
    // Called only for results other than Ok; any result not listed becomes a 500.
    switch (result) {
    case Storage::Result::NotFound:
        return jsonError(res, 404, "no such playlist on this device");
    case Storage::Result::Protected:
        return jsonError(res, 403, "the playlist is protected");
    case Storage::Result::Full:
        // The count in the message comes from the store's configured maximum.
        return jsonError(res, 409, "the device already has " + std::to_string(store.maxPlaylistsPerDevice())
                                       + " playlists");
    default:
        return jsonError(res, 500, "could not store the change");
    }
}

} // namespace

void registerProtocolRoutes(httplib::Server &server, Storage &store, std::vector<PlaylistFields> starters,
                            ProtocolLimits limits)
{
    // store is captured by reference and limits holds references, so the store, both limiters and
    // the proxy list must outlive the server. starters and limits themselves are copied into each
    // route.
    server.Post("/authenticate", [&store, starters, limits](const httplib::Request &req, httplib::Response &res) {
        // The rate key is the client address as the trusted proxies resolve it, and the
        // registrations bucket below uses the same key.
        const std::string client = limits.proxies.clientOf(req);
        if (tooMany(res, limits.requests, client))
            return;
        std::string why, deviceId, appType;
        const auto request = decodeRequest(req, &why);
        if (!request || !deviceIdentity(*request, &deviceId, &appType, &why))
            return jsonError(res, 400, why);
        const QJsonValue versionValue = request->value(QStringLiteral("version"));
        // The version is optional; a missing or non-text value is passed on as an empty string.
        const std::string version = versionValue.isString() ? versionValue.toString().toStdString() : std::string();

        std::chrono::seconds wait{0};
        // The callback spends a registrations token and lets authenticate go on only when one was
        // free; when it refuses, wait keeps the seconds.
        const auto registration = store.authenticate(deviceId, appType, version, starters, [&] {
            wait = limits.registrations.take(client);
            return wait.count() == 0;
        });
        // This is checked before the registration result, so a refused new device gets 429 with
        // Retry-After rather than the 500 of a failed store.
        if (wait.count() > 0) {
            Metrics::instance().rateLimited(Metrics::Limit::Registrations);
            return refuseForNow(res, wait, "too many new devices from this address");
        }
        if (!registration)
            return jsonError(res, 500, "could not store the device");

        // JSON allows blanks between tokens: the text before the languages
        // is padded to whole base64 groups, so the languages' base64, made
        // once, joins the rest as it is.
        std::string head;
        JsonWriter w(head, false);
        w.beginObject()
            .kv("device_key", registration->device.deviceKey)
            .kv("mac_address", registration->device.macAddress)
            .key("languages");
        // head ends just after the "languages" key. The blanks before the value are legal JSON and
        // make head a whole number of base64 groups, as in languagesBase64.
        head.append((3 - head.size() % 3) % 3, ' ');
        std::string tail;
        JsonWriter t(tail, false);
        // tail is written as a complete object so that the writer closes the array and the object
        // itself; its opening "{" is replaced afterwards.
        t.beginObject().key("urls").beginArray();
        for (const Playlist &p : registration->playlists)
            t.raw(playlistJson(p));
        t.endArray().endObject();
        // An empty list becomes ,"urls":[]}, so the joined text reads
        // {"device_key":...,"mac_address":...,"languages":  <languages>,"urls":[...]}.
        tail[0] = ','; // continues the object that `head` opened

        const std::string text =
            transport::scramble(transport::toBase64(head) + languagesBase64() + transport::toBase64(tail));
        std::string out;
        // Leaves room for the {"data":"..."} wrapper around the text.
        out.reserve(text.size() + 12);
        // The transport text holds only letters, digits, "+", "/" and "=":
        // nothing in it needs escaping.
        out.append("{\"data\":\"").append(text).append("\"}");
        res.set_content(out, "application/json");
    });

    server.Post("/playlists", [&store, limits](const httplib::Request &req, httplib::Response &res) {
        // Only the request bucket applies here, since these routes never register devices.
        if (tooMany(res, limits.requests, limits.proxies.clientOf(req)))
            return;
        const auto request = authorise(store, req, res);
        if (!request)
            return;
        std::string why;
        PlaylistFields fields;
        if (!playlistFields(request->fields, &fields, &why))
            return jsonError(res, 400, why);

        Playlist stored;
        Storage::Result result;
        // An empty playlist_id means add; any other text must parse as an id and means edit.
        if (request->playlistId.empty()) {
            result = store.addPlaylist(request->device.row, fields, &stored);
        } else {
            long long id = 0;
            if (!parsePlaylistId(request->playlistId, &id))
                return jsonError(res, 400, "\"playlist_id\" must be a playlist id or empty");
            // The player refuses to edit a protected playlist; so does the service.
            result = store.updatePlaylist(request->device.row, id, fields, true, &stored);
        }
        // A Protected result, from the refusal of protected playlists asked for above, becomes a
        // 403 in storeFailure.
        if (result != Storage::Result::Ok)
            return storeFailure(res, result, store);
        // Success returns the stored playlist itself, as playlistJson writes it, with no status
        // field.
        res.set_content(playlistJson(stored), "application/json");
    });

    server.Post("/playlists/delete", [&store, limits](const httplib::Request &req, httplib::Response &res) {
        if (tooMany(res, limits.requests, limits.proxies.clientOf(req)))
            return;
        const auto request = authorise(store, req, res);
        if (!request)
            return;
        long long id = 0;
        // Here an id is required, and the message no longer offers "or empty".
        if (!parsePlaylistId(request->playlistId, &id))
            return jsonError(res, 400, "\"playlist_id\" must be a playlist id");
        const Storage::Result result = store.deletePlaylist(request->device.row, id);
        if (result != Storage::Result::Ok)
            return storeFailure(res, result, store);
        // Delete answers only with success, since no playlist is left to show.
        res.set_content(R"({"status":true})", "application/json");
    });
}

} // namespace service
