/*
 * Keeps player devices and their playlists in one SQLite file and answers the player's
 * /authenticate, /playlists and /playlists/delete posts. Each request body is JSON whose "data"
 * text is transport-decoded into a second JSON object; decodeRequest, textField and deviceIdentity
 * check it and turn any malformation into a 400 reply through jsonError. Every handler takes
 * m_mutex before touching the shared connection m_db, and open must have succeeded before the
 * registered routes serve requests. Authenticate finds or creates the device, which gets a random
 * MAC-style address and a six-digit key, and returns its playlists. The playlist routes then
 * demand that address back and change only rows of that device.
 */
#include "device_service.h"

#include "json_writer.h"
#include "transport.h"
#include "words.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <httplib.h>
#include <sqlite3.h>

#include <cstdio>
#include <ctime>
#include <random>

namespace {

// A prepared statement that finalizes itself.
class Statement {
public:
    // A failed prepare leaves m_stmt null; sqlite3_finalize on a null pointer is a harmless no-op,
    // so the destructor needs no test.
    Statement(sqlite3 *db, const char *sql) { sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr); }
    ~Statement() { sqlite3_finalize(m_stmt); }
    // Copying is deleted so exactly one object finalizes each statement.
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    bool ok() const { return m_stmt != nullptr; }
    Statement &bind(int i, const std::string &v)
    {
        // SQLITE_TRANSIENT makes SQLite copy the bytes at bind time, so temporaries such as
        // std::string(mac) may die before step runs; the explicit length keeps any embedded NUL
        // bytes.
        sqlite3_bind_text(m_stmt, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement &bind(int i, long long v)
    {
        sqlite3_bind_int64(m_stmt, i, v);
        return *this;
    }
    // Callers compare the result with SQLITE_ROW for each result row and SQLITE_DONE for a
    // finished INSERT, UPDATE or DELETE.
    int step() { return sqlite3_step(m_stmt); }
    long long integer(int col) const { return sqlite3_column_int64(m_stmt, col); }
    std::string text(int col) const
    {
        // column_text is called before column_bytes so the count is of the text form; a NULL
        // column gives a null pointer and comes back as an empty string.
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, col));
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(m_stmt, col))) : std::string();
    }

private:
    sqlite3_stmt *m_stmt = nullptr;
};

// Every error reply has the shape {"status":false,"error":message} and is plain JSON, not
// transport text.
void jsonError(httplib::Response &res, int status, const std::string &message)
{
    std::string out;
    JsonWriter w(out, false);
    w.beginObject().kvBool("status", false).kv("error", message).endObject();
    res.status = status;
    res.set_content(out, "application/json");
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
    const QJsonValue data = outer.object().value(QStringLiteral("data"));
    if (!data.isString()) {
        *why = "\"data\" must be a transport text";
        return std::nullopt;
    }
    // transport::decode gives the inner JSON text, or nothing when the text is not a valid
    // transport encoding.
    const auto json = transport::decode(data.toString().toStdString());
    if (!json) {
        *why = "\"data\" is not a valid transport text";
        return std::nullopt;
    }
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
    // QJsonObject::value yields an Undefined value for an absent key, so absence, null, numbers
    // and objects all fail the isString test alike.
    const QJsonValue v = o.value(QLatin1String(name));
    if (!v.isString()) {
        *why = std::string("\"") + name + "\" must be a text";
        return false;
    }
    *out = v.toString().toStdString();
    return true;
}

bool validUtf8(const std::string &s)
{
    const QByteArray bytes = QByteArray::fromStdString(s);
    // Ill-formed UTF-8 turns into replacement characters when decoded, so re-encoding differs from
    // the input; the round trip is equal only for well-formed UTF-8.
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

// The device identity arrives as base64 of its UTF-8 bytes.
bool deviceIdentity(const QJsonObject &o, std::string *deviceId, std::string *appType, std::string *why)
{
    std::string encoded;
    // The short-circuit order decides which message is reported: a missing app_device_id first,
    // then a missing app_type, then a bad identity, and only then an empty app_type.
    if (!textField(o, "app_device_id", &encoded, why) || !textField(o, "app_type", appType, why))
        return false;
    const auto decoded = transport::fromBase64(encoded);
    // Empty encoded text, undecodable base64, an identity of zero bytes and one that is not UTF-8
    // all share one message.
    if (encoded.empty() || !decoded || decoded->empty() || !validUtf8(*decoded)) {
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

// One playlist object; the same shape fills authenticate's "urls" array and is the whole reply of
// /playlists.
std::string playlistJson(long long id, const std::string &name, const std::string &url, const std::string &type,
                         int isProtected)
{
    std::string out;
    JsonWriter w(out, false);
    w.beginObject()
        .kv("id", id)
        .kv("name", name)
        .kv("url", url)
        .kv("is_protected", isProtected)
        .kv("playlist_type", type)
        .endObject();
    return out;
}

} // namespace

DeviceService::DeviceService(Options options) : m_options(std::move(options)) {}

// sqlite3_open usually hands back a connection even when it fails, so this close also covers a
// failed open.
DeviceService::~DeviceService()
{
    if (m_db)
        sqlite3_close(m_db);
}

// Runs statements without result rows; any SQLite message is printed and freed, and only the
// return code decides success.
bool DeviceService::exec(const char *sql)
{
    char *err = nullptr;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &err);
    if (err) {
        std::fprintf(stderr, "devserver: sqlite: %s\n", err);
        sqlite3_free(err);
    }
    return rc == SQLITE_OK;
}

bool DeviceService::open(std::string *error)
{
    if (sqlite3_open(m_options.databasePath.c_str(), &m_db) != SQLITE_OK) {
        *error = m_db ? sqlite3_errmsg(m_db) : "cannot open the database";
        return false;
    }
    // Waits up to 5000 ms for another connection's lock before a statement gives up with
    // SQLITE_BUSY.
    sqlite3_busy_timeout(m_db, 5000);
    // foreign_keys is a per-connection setting and must be on for the playlists' device reference
    // and ON DELETE CASCADE to be enforced. The UNIQUE mac_address column is what makes
    // createDevice retry, and UNIQUE(device_id, app_type) allows one row per identity. The &&
    // chain stops at the first failing statement, whose message sqlite3_errmsg then reports.
    const bool ok = exec("PRAGMA journal_mode=WAL;") && exec("PRAGMA synchronous=FULL;")
        && exec("PRAGMA foreign_keys=ON;")
        && exec("CREATE TABLE IF NOT EXISTS devices("
                " id INTEGER PRIMARY KEY,"
                " device_id TEXT NOT NULL,"
                " app_type TEXT NOT NULL,"
                " mac_address TEXT NOT NULL UNIQUE,"
                " device_key TEXT NOT NULL,"
                " version TEXT,"
                " created_at INTEGER NOT NULL,"
                " last_seen INTEGER,"
                " UNIQUE(device_id, app_type));")
        && exec("CREATE TABLE IF NOT EXISTS playlists("
                " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                " device INTEGER NOT NULL REFERENCES devices(id) ON DELETE CASCADE,"
                " name TEXT NOT NULL,"
                " url TEXT NOT NULL,"
                " type TEXT NOT NULL,"
                " is_protected INTEGER NOT NULL DEFAULT 0,"
                " created_at INTEGER NOT NULL,"
                " updated_at INTEGER NOT NULL);")
        && exec("CREATE INDEX IF NOT EXISTS playlists_device ON playlists(device);");
    if (!ok)
        *error = sqlite3_errmsg(m_db);
    return ok;
}

std::optional<DeviceService::Device> DeviceService::findDevice(const std::string &deviceId,
                                                               const std::string &appType)
{
    // At most one row can match, since (device_id, app_type) is unique.
    Statement st(m_db, "SELECT id, mac_address, device_key FROM devices WHERE device_id = ?1 AND app_type = ?2");
    st.bind(1, deviceId).bind(2, appType);
    if (st.step() != SQLITE_ROW)
        return std::nullopt;
    return Device{st.integer(0), st.text(1), st.text(2)};
}

DeviceService::Device DeviceService::createDevice(const std::string &deviceId, const std::string &appType,
                                                  const std::string &version)
{
    // One generator per thread, seeded once from std::random_device on that thread's first call.
    thread_local std::mt19937_64 gen{std::random_device{}()};
    // An address that collides with a stored one fails the INSERT on the UNIQUE mac_address column
    // and a new one is drawn; after 100 failed attempts a default Device with rowId 0 is returned,
    // which the caller treats as failure.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // A locally administered unicast address, unique among devices.
        unsigned char b[6];
        for (auto &x : b)
            x = static_cast<unsigned char>(gen() & 0xff);
        // Clearing bit 0 makes the address unicast and setting bit 1 marks it locally
        // administered: a random first byte 0xA7 becomes (0xA7 & 0xFC) | 0x02 = 0xA6.
        b[0] = static_cast<unsigned char>((b[0] & 0xfc) | 0x02);
        char mac[18];
        std::snprintf(mac, sizeof mac, "%02X:%02X:%02X:%02X:%02X:%02X", b[0], b[1], b[2], b[3], b[4], b[5]);
        // 100000 plus a value in 0..899999 gives a key of exactly six digits, 100000 to 999999.
        const std::string key = std::to_string(100000 + gen() % 900000);
        // ?6 appears twice, so created_at and last_seen start equal.
        Statement st(m_db, "INSERT INTO devices(device_id, app_type, mac_address, device_key, version, created_at,"
                           " last_seen) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?6)");
        st.bind(1, deviceId).bind(2, appType).bind(3, std::string(mac)).bind(4, key).bind(5, version)
            .bind(6, static_cast<long long>(std::time(nullptr)));
        if (st.step() == SQLITE_DONE)
            return Device{sqlite3_last_insert_rowid(m_db), mac, key};
    }
    return {};
}

std::vector<DeviceService::Playlist> DeviceService::playlists(long long deviceRow)
{
    std::vector<Playlist> out;
    // Ordered by id, which for AUTOINCREMENT ids is the order of creation.
    Statement st(m_db, "SELECT id, name, url, type, is_protected FROM playlists WHERE device = ?1 ORDER BY id");
    st.bind(1, deviceRow);
    while (st.step() == SQLITE_ROW)
        out.push_back({st.integer(0), st.text(1), st.text(2), st.text(3), static_cast<int>(st.integer(4))});
    return out;
}

std::optional<DeviceService::Playlist> DeviceService::playlist(long long deviceRow, long long id)
{
    // Matching on device as well as id keeps one device from reading another's playlist; a miss
    // gives nullopt.
    Statement st(m_db, "SELECT id, name, url, type, is_protected FROM playlists WHERE device = ?1 AND id = ?2");
    st.bind(1, deviceRow).bind(2, id);
    if (st.step() != SQLITE_ROW)
        return std::nullopt;
    return Playlist{st.integer(0), st.text(1), st.text(2), st.text(3), static_cast<int>(st.integer(4))};
}

// New playlists are never protected. The result is the new id, or 0 when the insert fails;
// AUTOINCREMENT ids start at 1, so 0 never names a row.
long long DeviceService::insertPlaylist(long long deviceRow, const std::string &name, const std::string &url,
                                        const std::string &type)
{
    Statement st(m_db, "INSERT INTO playlists(device, name, url, type, is_protected, created_at, updated_at)"
                       " VALUES(?1, ?2, ?3, ?4, 0, ?5, ?5)");
    st.bind(1, deviceRow).bind(2, name).bind(3, url).bind(4, type).bind(5, static_cast<long long>(std::time(nullptr)));
    if (st.step() != SQLITE_DONE)
        return 0;
    return sqlite3_last_insert_rowid(m_db);
}

void DeviceService::registerRoutes(httplib::Server &server)
{
    server.Post("/authenticate", [this](const httplib::Request &req, httplib::Response &res) {
        std::string why;
        const auto request = decodeRequest(req, &why);
        std::string deviceId, appType;
        if (!request || !deviceIdentity(*request, &deviceId, &appType, &why))
            return jsonError(res, 400, why);
        const QJsonValue versionValue = request->value(QStringLiteral("version"));
        // version is optional: an absent or non-text value is stored as an empty string.
        const std::string version = versionValue.isString() ? versionValue.toString().toStdString() : std::string();

        // The mutex serialises use of the one connection across server threads; BEGIN IMMEDIATE
        // takes SQLite's write lock at once, so the lookup and the insert cannot interleave with
        // another writer of the same file.
        std::lock_guard lock(m_mutex);
        exec("BEGIN IMMEDIATE;");
        std::optional<Device> device = findDevice(deviceId, appType);
        if (!device) {
            device = createDevice(deviceId, appType, version);
            if (device->rowId == 0) {
                exec("ROLLBACK;");
                return jsonError(res, 500, "could not register the device");
            }
            // In demo mode the starter lists are inserted in the same transaction, so a new device
            // is never stored without them.
            if (m_options.demo) {
                insertPlaylist(device->rowId, "Demo Xtream",
                               m_options.baseUrl + "/get.php?username=demo&password=demo&type=m3u_plus&output=ts",
                               "xc");
                insertPlaylist(device->rowId, "Demo M3U", m_options.baseUrl + "/lists/demo.m3u", "general");
            }
        } else {
            // A known device keeps its address and key; only last_seen and version change.
            Statement st(m_db, "UPDATE devices SET last_seen = ?1, version = ?2 WHERE id = ?3");
            st.bind(1, static_cast<long long>(std::time(nullptr))).bind(2, version).bind(3, device->rowId);
            st.step();
        }
        // Read before COMMIT so the reply lists what this transaction stored.
        const auto lists = playlists(device->rowId);
        // A failed COMMIT is followed by ROLLBACK to end any transaction still open before the 500
        // reply.
        if (!exec("COMMIT;")) {
            exec("ROLLBACK;");
            return jsonError(res, 500, "could not store the device");
        }

        std::string payload;
        JsonWriter w(payload, false);
        // The reply mirrors the request: this payload is transport-encoded and wrapped as {"data":
        // text}; the languages JSON is inserted as it is.
        w.beginObject()
            .kv("device_key", device->deviceKey)
            .kv("mac_address", device->macAddress)
            .key("languages").raw(words::languagesJson())
            .key("urls").beginArray();
        for (const Playlist &p : lists)
            w.raw(playlistJson(p.id, p.name, p.url, p.type, p.isProtected));
        w.endArray().endObject();

        std::string out;
        JsonWriter o(out, false);
        o.beginObject().kv("data", transport::encode(payload)).endObject();
        res.set_content(out, "application/json");
    });

    // Shared checks of the playlist requests: a well-formed body, a known
    // device and its own MAC address (the address identifies the device to
    // its owner, so a request must carry the one the device was given).
    struct Context {
        QJsonObject request;
        Device device;
        // Kept as text so each route decides whether an empty id is allowed.
        std::string playlistId;
    };
    // Returns false after writing the error reply, so callers only return. Callers already hold
    // m_mutex, as findDevice uses m_db. A malformed body or field gives 400, an identity that
    // never authenticated 404, and a mac_address other than the stored one 403.
    auto authorise = [this](const httplib::Request &req, httplib::Response &res, Context *ctx) -> bool {
        std::string why;
        const auto request = decodeRequest(req, &why);
        std::string deviceId, appType, mac;
        if (!request || !deviceIdentity(*request, &deviceId, &appType, &why)
            || !textField(*request, "mac_address", &mac, &why)
            || !textField(*request, "playlist_id", &ctx->playlistId, &why)) {
            jsonError(res, 400, why);
            return false;
        }
        const auto device = findDevice(deviceId, appType);
        if (!device) {
            jsonError(res, 404, "unknown device");
            return false;
        }
        if (device->macAddress != mac) {
            jsonError(res, 403, "the MAC address does not belong to this device");
            return false;
        }
        ctx->request = *request;
        ctx->device = *device;
        return true;
    };
    // Only 1 to 18 decimal digits pass, so signs, spaces and empty text fail; eighteen nines stay
    // below the long long maximum, so std::stoll cannot throw. Leading zeros are accepted: "007"
    // gives 7.
    auto parseId = [](const std::string &text, long long *id) {
        if (text.empty() || text.size() > 18)
            return false;
        for (char c : text)
            if (c < '0' || c > '9')
                return false;
        *id = std::stoll(text);
        return true;
    };

    server.Post("/playlists", [this, authorise, parseId](const httplib::Request &req, httplib::Response &res) {
        std::lock_guard lock(m_mutex);
        Context ctx;
        if (!authorise(req, res, &ctx))
            return;
        std::string why, name, url, type;
        if (!textField(ctx.request, "playlist_name", &name, &why) || !textField(ctx.request, "playlist_url", &url, &why)
            || !textField(ctx.request, "playlist_type", &type, &why))
            return jsonError(res, 400, why);
        if (type != "general" && type != "xc")
            return jsonError(res, 400, "\"playlist_type\" must be \"general\" or \"xc\"");
        if (url.empty())
            return jsonError(res, 400, "\"playlist_url\" must not be empty");

        long long id = 0;
        // An empty playlist_id creates a playlist; any other value must name one of this device's
        // playlists, which is overwritten while is_protected and created_at stay as stored.
        if (ctx.playlistId.empty()) {
            id = insertPlaylist(ctx.device.rowId, name, url, type);
            if (id == 0)
                return jsonError(res, 500, "could not store the playlist");
        } else {
            if (!parseId(ctx.playlistId, &id))
                return jsonError(res, 400, "\"playlist_id\" must be a playlist id or empty");
            Statement st(m_db, "UPDATE playlists SET name = ?1, url = ?2, type = ?3, updated_at = ?4"
                               " WHERE id = ?5 AND device = ?6");
            st.bind(1, name).bind(2, url).bind(3, type).bind(4, static_cast<long long>(std::time(nullptr)))
                .bind(5, id).bind(6, ctx.device.rowId);
            if (st.step() != SQLITE_DONE)
                return jsonError(res, 500, "could not store the playlist");
            // The WHERE clause also matches the device, so an id that belongs to another device
            // changes no row and gets the same 404 as an unknown id.
            if (sqlite3_changes(m_db) == 0)
                return jsonError(res, 404, "no such playlist on this device");
        }
        // The reply is built from the row read back, so it carries the stored is_protected, which
        // the request cannot set.
        const auto stored = playlist(ctx.device.rowId, id);
        if (!stored)
            return jsonError(res, 500, "could not read the playlist back");
        res.set_content(playlistJson(stored->id, stored->name, stored->url, stored->type, stored->isProtected),
                        "application/json");
    });

    server.Post("/playlists/delete", [this, authorise, parseId](const httplib::Request &req, httplib::Response &res) {
        std::lock_guard lock(m_mutex);
        Context ctx;
        if (!authorise(req, res, &ctx))
            return;
        long long id = 0;
        // Here an empty playlist_id is rejected, because parseId fails on empty text.
        if (!parseId(ctx.playlistId, &id))
            return jsonError(res, 400, "\"playlist_id\" must be a playlist id");
        Statement st(m_db, "DELETE FROM playlists WHERE id = ?1 AND device = ?2");
        st.bind(1, id).bind(2, ctx.device.rowId);
        if (st.step() != SQLITE_DONE)
            return jsonError(res, 500, "could not delete the playlist");
        if (sqlite3_changes(m_db) == 0)
            return jsonError(res, 404, "no such playlist on this device");
        // Success is plain JSON, without transport encoding.
        res.set_content(R"({"status":true})", "application/json");
    });
}
