/*
 * Registers the httplib routes of a test IPTV panel over a catalogue and a Media object.
 * player_api.php and get.php answer from catalogue data after an account check. The credentialed
 * stream paths and their /plain/ twins resolve ids to catalogue entries and hand the bytes to
 * Media, and /lists/ serves M3U lists. Handlers capture the catalogue and Media by reference, so
 * both must outlive the server. Credentials come from query parameters or from the first two path
 * groups, and only accounts whose status is "Active" get streams or lists.
 */
#include "panel.h"

#include "catalog.h"
#include "guide.h"
#include "json_writer.h"
#include "media.h"

#include <httplib.h>

#include <algorithm>
#include <ctime>
#include <filesystem>

using catalog::Catalog;

namespace {

std::string param(const httplib::Request &req, const char *name)
{
    // A missing parameter reads as "", which fails the account lookup and every action comparison
    // below.
    return req.has_param(name) ? req.get_param_value(name) : std::string();
}

// Builds the login answer from the account's own fields, fixed limits and flags, and server
// details whose url and port echo the request's Host header.
std::string loginAnswer(const catalog::Account &a, const httplib::Request &req)
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    // The clock is rendered in UTC, matching the fixed "UTC" timezone field.
    gmtime_r(&now, &tm);
    char timeNow[32];
    std::strftime(timeNow, sizeof timeNow, "%Y-%m-%d %H:%M:%S", &tm);
    std::string host = req.get_header_value("Host");
    std::string port = "80";
    if (const auto colon = host.rfind(':'); colon != std::string::npos) {
        port = host.substr(colon + 1);
        host = host.substr(0, colon);
    }
    std::string out;
    JsonWriter w(out);
    w.beginObject().key("user_info").beginObject()
        .kv("username", a.username)
        .kv("password", a.password)
        .kv("message", "Welcome to the Vantiro test panel")
        .kv("auth", 1)
        .kv("status", a.status);
    // A zero or negative expiry is sent as null, any other as the epoch seconds in a string.
    if (a.expDate > 0)
        w.kv("exp_date", std::to_string(a.expDate));
    else
        w.kvNull("exp_date");
    w.kv("is_trial", "0")
        .kv("active_cons", "0")
        .kv("created_at", "1700000000")
        .kv("max_connections", "2");
    w.key("allowed_output_formats").beginArray().str("m3u8").str("ts").str("rtmp").endArray();
    w.endObject();
    w.key("server_info").beginObject()
        .kvBool("xui", true)
        .kv("version", "1.5.13")
        .kvNull("revision")
        .kv("url", host)
        .kv("port", port)
        .kv("https_port", "443")
        .kv("server_protocol", "http")
        .kv("rtmp_port", "8880")
        .kv("timestamp_now", static_cast<long long>(now))
        .kv("time_now", timeNow)
        .kv("timezone", "UTC")
        .endObject();
    w.endObject();
    return out;
}

// A long-lived text (the catalogue's pre-rendered lists) is sent without a copy.
void jsonRef(httplib::Response &res, const std::string &body)
{
    // body is captured by reference, so it must live until the response is sent; each call writes
    // at most 1 MiB from offset, and httplib asks again for the rest.
    res.set_content_provider(body.size(), "application/json",
                             [&body](size_t offset, size_t length, httplib::DataSink &sink) {
                                 return sink.write(body.data() + offset, std::min<size_t>(length, 1 << 20));
                             });
}

// Sent whenever the username and password match no account.
constexpr const char *kAuthFailed = R"({"user_info":{"auth":0}})";

void json(httplib::Response &res, std::string body)
{
    res.set_content(std::move(body), "application/json");
}

// "2024-03-09:21-05" in local time.
bool parseTimeshiftStart(const std::string &s, std::time_t *out)
{
    std::tm tm{};
    int y, mo, d, h, mi;
    char tail;
    // The trailing %c matches only when characters follow the minutes, so a count of exactly 5
    // means the string ended there; "2024-03-09:21-05x" gives 6 and is refused.
    if (std::sscanf(s.c_str(), "%4d-%2d-%2d:%2d-%2d%c", &y, &mo, &d, &h, &mi, &tail) != 5)
        return false;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59)
        return false;
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    // -1 lets mktime decide whether daylight saving applies on that date.
    tm.tm_isdst = -1;
    *out = std::mktime(&tm);
    return *out != static_cast<std::time_t>(-1);
}

bool parseCount(const std::string &s, long long *out)
{
    // At most nine digits, so stoll cannot overflow and the value fits in an int (up to
    // 999,999,999); signs and spaces fail the digit test.
    if (s.empty() || s.size() > 9)
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    *out = std::stoll(s);
    return true;
}

std::string fileName(const std::string &stem, const std::string &ext) { return stem + "." + ext; }

// The file that stands for an episode: the generated episodes in turn.
std::string episodeFile(const catalog::Series &s, int season, int episode, const std::string &ext)
{
    // Example: with 10 episodes per season, season 2 episode 3 is index 12, and 12 % 4 + 1 gives
    // 1, so "episodes/ep1.mp4" for ext "mp4".
    const int n = ((season - 1) * s.episodesPerSeason + (episode - 1)) % 4 + 1;
    return "episodes/ep" + std::to_string(n) + "." + ext;
}

void serveMovie(const httplib::Request &req, httplib::Response &res, const Catalog &cat, const Media &media,
                const std::string &id, const std::string &ext)
{
    // Every known movie plays the same file, movie.<ext>; an extension with no such file gets 404
    // from serveFile.
    if (!cat.movie(id)) {
        res.status = 404;
        return;
    }
    media.serveFile(req, res, fileName("movie", ext));
}

void serveEpisode(const httplib::Request &req, httplib::Response &res, const Catalog &cat, const Media &media,
                  const std::string &id, const std::string &ext)
{
    int season = 0, episode = 0;
    const catalog::Series *s = cat.seriesOfEpisode(id, &season, &episode);
    if (!s) {
        res.status = 404;
        return;
    }
    media.serveFile(req, res, episodeFile(*s, season, episode, ext));
}

void serveLive(httplib::Response &res, const Catalog &cat, const Media &media, const std::string &id,
               const std::string &ext)
{
    const catalog::Channel *c = cat.channel(id);
    // Offline channels answer 404 like unknown ones.
    if (!c || c->offline) {
        res.status = 404;
        return;
    }
    // m3u8 gives the sliding HLS playlist with the channel id in its segment URLs, and ts gives
    // the paced endless stream.
    if (ext == "m3u8")
        media.serveLiveHls(res, id);
    else if (ext == "ts")
        media.serveLiveTs(res);
    else
        res.status = 404;
}

void serveArchive(const httplib::Request &req, httplib::Response &res, const Catalog &cat, const Media &media,
                  const std::string &stream, const std::string &start, const std::string &duration)
{
    const catalog::Channel *c = cat.channel(stream);
    std::time_t from = 0;
    long long minutes = 0;
    // Malformed input gets 400 before the channel is looked up; the duration must be 1 to 1440
    // minutes but does not shorten the answer.
    if (!parseTimeshiftStart(start, &from) || !parseCount(duration, &minutes) || minutes <= 0
        || minutes > 24 * 60) {
        res.status = 400;
        res.set_content("Bad Request", "text/plain");
        return;
    }
    const std::time_t now = std::time(nullptr);
    // The start must lie between now and archiveDays days back, plus an hour of slack: for 3 days,
    // at most 262,800 s ago.
    if (!c || !c->tvArchive || from > now || from < now - c->archiveDays * 86400LL - 3600) {
        res.status = 404;
        res.set_content("Not Found", "text/plain");
        return;
    }
    // A recording is the generated live file played once through.
    media.serveFile(req, res, "live.ts");
}

// base goes in front of each stream and logo path. The list mixes multiple group titles, a zero
// duration, an option line, an entry with an empty line instead of an address, one without
// tvg-name, duplicate addresses and accented names.
std::string quirksList(const std::string &base)
{
    // Shapes the M3U parser has to cope with.
    return "#EXTM3U x-tvg-url=\"\"\n"
           "#EXTINF:-1 tvg-id=\"one\" tvg-name=\"First Channel\" tvg-logo=\"" + base + "/images/logo1.png\" group-title=\"News,Sport\",First Channel\n"
           + base + "/plain/live/1001.ts\n"
           "#EXTINF:0 tvg-name=\"Zero Duration\",Zero Duration\n"
           + base + "/plain/live/1002.ts\n"
           "#EXTINF:-1 tvg-name=\"Option Line\" group-title=\"News\",Option Line\n"
           "#EXTVLCOPT:http-user-agent=Vantiro\n"
           + base + "/plain/live/1003.ts\n"
           "#EXTINF:-1 tvg-name=\"No Address\" group-title=\"News\",No Address\n"
           "\n"
           "#EXTINF:-1 group-title=\"News\",Nameless\n"
           + base + "/plain/live/1004.ts\n"
           "#EXTINF:-1 tvg-name=\"Vod Host Movie\" group-title=\"News,Sport\",Vod Host Movie\n"
           + base + "/plain/series/vod/5001.mkv\n"
           "#EXTINF:-1 tvg-name=\"NEWS24 S01E01\" group-title=\"Series\",NEWS24 S01E01\n"
           + base + "/plain/series/2001101.mp4\n"
           "#EXTINF:-1 tvg-name=\"Show S01E01\" group-title=\"Series\",Show S01E01\n"
           + base + "/plain/series/2001101.mp4\n"
           "#EXTINF:-1 tvg-name=\"Show S01E02\" group-title=\"Series\",Show S01E02\n"
           + base + "/plain/series/2001102.mp4\n"
           "#EXTINF:-1 tvg-name=\"Show S10E02\" group-title=\"Series\",Show S10E02\n"
           + base + "/plain/series/2001103.mp4\n"
           "#EXTINF:-1 tvg-name=\"Unnumbered Episode\" group-title=\"Series\",Unnumbered Episode\n"
           + base + "/plain/series/2001104.mp4\n"
           "#EXTINF:-1 tvg-name=\"Crème brûlée\" tvg-logo=\"\" group-title=\"Films français\",Crème brûlée\n"
           + base + "/plain/movies/5011.mp4\n";
}

} // namespace

void registerPanelRoutes(httplib::Server &server, const Catalog &cat, const Media &media)
{
    // One handler serves GET and POST, checking in order the account, then an empty action (the
    // login answer), then active status, then the action name.
    auto api = [&cat](const httplib::Request &req, httplib::Response &res) {
        const catalog::Account *account = cat.account(param(req, "username"), param(req, "password"));
        if (!account)
            return json(res, kAuthFailed);
        const std::string action = param(req, "action");
        if (action.empty())
            return json(res, loginAnswer(*account, req));
        // A non-active account still gets the login answer above, but an empty list for every
        // action.
        if (account->status != "Active")
            return json(res, "[]");
        const std::string categoryId = param(req, "category_id");
        if (action == "get_live_categories")
            return jsonRef(res, cat.liveCategories());
        if (action == "get_vod_categories")
            return jsonRef(res, cat.vodCategories());
        if (action == "get_series_categories")
            return jsonRef(res, cat.seriesCategories());
        // Without category_id the pre-rendered full list is streamed by reference; with one, a
        // filtered list is built per request.
        if (action == "get_live_streams")
            return categoryId.empty() ? jsonRef(res, cat.allLiveStreams()) : json(res, cat.liveStreams(categoryId));
        if (action == "get_vod_streams")
            return categoryId.empty() ? jsonRef(res, cat.allVodStreams()) : json(res, cat.vodStreams(categoryId));
        if (action == "get_series")
            return categoryId.empty() ? jsonRef(res, cat.allSeries()) : json(res, cat.seriesList(categoryId));
        if (action == "get_vod_info")
            return json(res, cat.vodInfo(param(req, "vod_id")));
        if (action == "get_series_info")
            return json(res, cat.seriesInfo(param(req, "series_id")));
        if (action == "get_simple_data_table")
            return json(res, cat.epg(param(req, "stream_id"), std::time(nullptr), 0));
        if (action == "get_short_epg") {
            long long limit = 4;
            // A bad or zero limit falls back to 4, as does an absent one.
            if (req.has_param("limit") && (!parseCount(param(req, "limit"), &limit) || limit == 0))
                limit = 4;
            return json(res, cat.epg(param(req, "stream_id"), std::time(nullptr), static_cast<int>(limit)));
        }
        // Panels answer unknown actions with an empty list.
        json(res, "[]");
    };
    server.Get("/player_api.php", api);
    server.Post("/player_api.php", api);

    server.Get("/get.php", [&cat](const httplib::Request &req, httplib::Response &res) {
        const std::string user = param(req, "username"), pass = param(req, "password");
        const catalog::Account *account = cat.account(user, pass);
        // An unknown or non-active account gets 401 with no body.
        if (!account || account->status != "Active") {
            res.status = 401;
            return;
        }
        const std::string output = param(req, "output");
        // "hls" and "m3u8" pick m3u8 stream addresses; any other output, or none, picks ts.
        const std::string ext = output == "hls" || output == "m3u8" ? "m3u8" : "ts";
        res.set_header("Content-Disposition", "attachment; filename=\"playlist.m3u\"");
        res.set_content(cat.m3u(user, pass, ext, true), "audio/x-mpegurl");
    });

    auto checked = [&cat](const httplib::Request &req, httplib::Response &res) {
        // Every route using this lambda has the username and password as its first two capture
        // groups; when it returns false, 403 has already been written.
        const catalog::Account *a = cat.account(req.matches[1], req.matches[2]);
        if (!a || a->status != "Active") {
            res.status = 403;
            res.set_content("Forbidden", "text/plain");
            return false;
        }
        return true;
    };

    server.Get(R"(/live/([^/]+)/([^/]+)/([^/.]+)\.(ts|m3u8))",
               [&cat, &media, checked](const httplib::Request &req, httplib::Response &res) {
                   if (checked(req, res))
                       serveLive(res, cat, media, req.matches[3], req.matches[4]);
               });
    // The first group is not used, and the 15-digit limit keeps stoll within long long range.
    server.Get(R"(/hls/([0-9]+)/([0-9]{1,15})\.ts)", [&media](const httplib::Request &req, httplib::Response &res) {
        media.serveHlsSegment(req, res, std::stoll(req.matches[2]));
    });
    server.Get(R"(/movie/([^/]+)/([^/]+)/([^/.]+)\.([a-z0-9]{2,4}))",
               [&cat, &media, checked](const httplib::Request &req, httplib::Response &res) {
                   if (checked(req, res))
                       serveMovie(req, res, cat, media, req.matches[3], req.matches[4]);
               });
    server.Get(R"(/series/([^/]+)/([^/]+)/([^/.]+)\.([a-z0-9]{2,4}))",
               [&cat, &media, checked](const httplib::Request &req, httplib::Response &res) {
                   if (checked(req, res))
                       serveEpisode(req, res, cat, media, req.matches[3], req.matches[4]);
               });
    server.Get("/streaming/timeshift.php", [&cat, &media](const httplib::Request &req, httplib::Response &res) {
        const catalog::Account *a = cat.account(param(req, "username"), param(req, "password"));
        if (!a || a->status != "Active") {
            res.status = 403;
            return;
        }
        serveArchive(req, res, cat, media, param(req, "stream"), param(req, "start"), param(req, "duration"));
    });
    // The path form of catch-up: /timeshift/user/pass/duration/start/id.ts
    server.Get(R"(/timeshift/([^/]+)/([^/]+)/([0-9]+)/([0-9:-]+)/([^/.]+)\.ts)",
               [&cat, &media, checked](const httplib::Request &req, httplib::Response &res) {
                   // The path groups are duration, start and stream in that order, so they are
                   // passed to serveArchive reversed.
                   if (checked(req, res))
                       serveArchive(req, res, cat, media, req.matches[5], req.matches[4], req.matches[3]);
               });

    // Plain M3U lists and their credential-free stream paths.
    server.Get(R"(/plain/live/([^/.]+)\.(ts|m3u8))", [&cat, &media](const httplib::Request &req, httplib::Response &res) {
        serveLive(res, cat, media, req.matches[1], req.matches[2]);
    });
    server.Get(R"(/plain/movies/([^/.]+)\.([a-z0-9]{2,4}))", [&cat, &media](const httplib::Request &req, httplib::Response &res) {
        serveMovie(req, res, cat, media, req.matches[1], req.matches[2]);
    });
    server.Get(R"(/plain/series/(?:vod/)?([^/.]+)\.([a-z0-9]{2,4}))",
               [&cat, &media](const httplib::Request &req, httplib::Response &res) {
                   // The vod/ form and the episode form share this route, so an id known as a
                   // movie is served as one, and anything else is tried as an episode.
                   if (cat.movie(req.matches[1]))
                       serveMovie(req, res, cat, media, req.matches[1], req.matches[2]);
                   else
                       serveEpisode(req, res, cat, media, req.matches[1], req.matches[2]);
               });
    server.Get(R"(/lists/([a-z0-9-]+)\.m3u8?)", [&cat](const httplib::Request &req, httplib::Response &res) {
        const std::string name = req.matches[1];
        // Unknown list names get 404.
        if (name == "demo") {
            res.set_content(demoM3u(cat, "ts"), "audio/x-mpegurl");
        } else if (name == "demo-hls") {
            res.set_content(demoM3u(cat, "m3u8"), "audio/x-mpegurl");
        } else if (name == "empty") {
            res.set_content("#EXTM3U\n", "audio/x-mpegurl");
        } else if (name == "no-tvg") {
            res.set_content("#EXTM3U\n#EXTINF:-1,Plain One\nhttp://127.0.0.1/plain/live/1001.ts\n"
                            "#EXTINF:-1,Plain Two\nhttp://127.0.0.1/plain/live/1002.ts\n",
                            "audio/x-mpegurl");
        } else if (name == "guarded") {
            res.set_content(guardedM3u(cat), "audio/x-mpegurl");
        } else if (name == "quirks") {
            res.set_content(quirksList(cat.baseUrl()), "audio/x-mpegurl");
        } else {
            res.status = 404;
        }
    });

    // The character class has no '/', so the name always stays directly inside images/.
    server.Get(R"(/images/([A-Za-z0-9_.-]+))", [&media](const httplib::Request &req, httplib::Response &res) {
        media.serveFile(req, res, "images/" + std::string(req.matches[1]));
    });
    // Anything after /media/ is passed on, and resolve alone decides whether it names an allowed
    // file.
    server.Get(R"(/media/(.+))", [&media](const httplib::Request &req, httplib::Response &res) {
        media.serveFile(req, res, req.matches[1]);
    });
}
