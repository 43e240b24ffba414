/*
 * Adds catch-up demo entries to an M3U list and serves the catch-up requests they lead to.
 * kEntries holds five catch-up modes, each made of M3U attributes and a channel path with %s
 * holes. catchupEntries binds the i-th mode to the i-th channel that archived() picks, filling the
 * holes with the base address and the stream id. registerCatchupRoutes checks each request's time
 * parameters against the channel's archive window before handing the demo stream or playlist to
 * Media. The routes keep references to the catalogue and media, so both must outlive the server.
 */
#include "catchup.h"

#include <httplib.h>

#include <cstdio>
#include <ctime>
#include <vector>

#include "catalog.h"
#include "media.h"

namespace {

struct Entry {
    const char *name;
    const char *attributes; // "%s" stands for the server's address
    const char *path;       // the channel address after the server's, "%s" for the stream id
};

// Entry i is used with archived channel i, so archived() never returns more channels than there
// are entries here.
const Entry kEntries[] = {
    {"Catch-up Default",
     "catchup=\"default\" catchup-source=\"%s/catchup/archive/%s.ts?start={utc}&end=${end}&day={Y}{m}{d}-{H}{M}\"",
     "/catchup/live/%s.ts"},
    {"Catch-up Append", "catchup=\"append\" catchup-source=\"?utc={utc}&lutc={lutc}\"", "/catchup/live/%s.ts"},
    {"Catch-up Shift", "catchup=\"shift\"", "/catchup/live/%s.ts"},
    {"Catch-up Flussonic", "catchup=\"flussonic-hls\"", "/catchup/fs/%s/index.m3u8"},
    {"Catch-up Xtream", "catchup=\"xc\"", "/live/demo/demo/%s.ts"},
};

// The first %s takes a and later ones take b; other text such as {utc} or ${end} passes through
// unchanged. For example, "/catchup/fs/%s/index.m3u8" with "1001" gives
// "/catchup/fs/1001/index.m3u8".
std::string filled(const char *pattern, const std::string &a, const std::string &b = {})
{
    std::string out;
    int n = 0;
    for (const char *p = pattern; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            out += n++ == 0 ? a : b;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// The archived channels the entries stand for (their guide is the demo one).
std::vector<const catalog::Channel *> archived(const catalog::Catalog &cat)
{
    // A channel qualifies if it has an archive, a guide, a live stream, an epg id and a numeric
    // id, with at most one channel per entry. In the fixture that is 1001, 1002, 1004 and 1014,
    // and the loop below reuses 1001 for the fifth mode. If none qualify, the list stays empty and
    // no entries are written.
    std::vector<const catalog::Channel *> out;
    for (const catalog::Channel &c : cat.channels)
        if (c.tvArchive && c.hasEpg && !c.offline && !c.epgChannelId.empty() && !c.idAsString
            && out.size() < std::size(kEntries))
            out.push_back(&c);
    // A small catalogue lends a channel to more than one mode.
    for (std::size_t i = 0; !out.empty() && out.size() < std::size(kEntries); ++i)
        out.push_back(out[i]);
    return out;
}

bool number(const std::string &text, long long *out)
{
    // Accepts digits only, with no sign and at most 18 of them, so v * 10 cannot overflow a long
    // long. An absent query parameter reads as empty and fails here.
    if (text.empty() || text.size() > 18)
        return false;
    long long v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    *out = v;
    return true;
}

void refuse(httplib::Response &res, int status, const std::string &why)
{
    res.status = status;
    res.set_content(why + "\n", "text/plain");
}

// A start time the channel's archive holds: aired, and within its days.
bool inArchive(httplib::Response &res, const catalog::Channel *c, long long start)
{
    // A start is accepted from archiveDays before now, less an hour's grace, up to now. With 3
    // days, starts from now - 262800 pass.
    const long long now = std::time(nullptr);
    if (!c || !c->tvArchive) {
        refuse(res, 404, "no archive for this channel");
        return false;
    }
    if (start > now || start < now - c->archiveDays * 86400LL - 3600) {
        refuse(res, 404, "the start lies outside the archive");
        return false;
    }
    return true;
}

std::string localStamp(long long t)
{
    const std::time_t time = std::time_t(t);
    std::tm tm{};
    localtime_r(&time, &tm);
    char text[32];
    // Minute precision, in the form the Default entry's {Y}{m}{d}-{H}{M} fields produce.
    std::strftime(text, sizeof text, "%Y%m%d-%H%M", &tm);
    return text;
}

} // namespace

std::string catchupEntries(const catalog::Catalog &cat)
{
    std::string out;
    const auto channels = archived(cat);
    for (std::size_t i = 0; i < channels.size(); ++i) {
        const catalog::Channel &c = *channels[i];
        const std::string id = std::to_string(c.streamId);
        out += "#EXTINF:-1 tvg-id=\"" + c.epgChannelId + "\" tvg-name=\"" + kEntries[i].name
               + "\" group-title=\"Catch-up\" catchup-days=\"" + std::to_string(c.archiveDays) + "\" "
               + filled(kEntries[i].attributes, cat.baseUrl(), id) + "," + kEntries[i].name + "\n"
               + cat.baseUrl() + filled(kEntries[i].path, id) + "\n";
    }
    return out;
}

void registerCatchupRoutes(httplib::Server &server, const catalog::Catalog &cat, const Media &media)
{
    server.Get(R"(/catchup/live/([0-9]+)\.ts)", [&cat, &media](const httplib::Request &req, httplib::Response &res) {
        const catalog::Channel *c = cat.channel(req.matches[1]);
        if (!c || c->offline) {
            res.status = 404;
            return;
        }
        // A request with neither utc nor lutc is a plain live play. A request with only one of
        // them fails the number check below.
        if (!req.has_param("utc") && !req.has_param("lutc")) {
            media.serveLiveTs(res);
            return;
        }
        long long utc = 0, lutc = 0;
        if (!number(req.get_param_value("utc"), &utc) || !number(req.get_param_value("lutc"), &lutc))
            return refuse(res, 400, "utc and lutc must be Unix seconds");
        // lutc must lie within ten minutes of the server clock and must not precede utc. The
        // archive check then applies to utc.
        if (std::llabs(lutc - std::time(nullptr)) > 600 || utc > lutc)
            return refuse(res, 400, "lutc must be the current time, after utc");
        if (inArchive(res, c, utc))
            media.serveFile(req, res, "live.ts");
    });
    server.Get(R"(/catchup/archive/([0-9]+)\.ts)", [&cat, &media](const httplib::Request &req, httplib::Response &res) {
        long long start = 0, end = 0;
        // Both bounds are required, and the span may be at most one day (86400 seconds).
        if (!number(req.get_param_value("start"), &start) || !number(req.get_param_value("end"), &end)
            || end <= start || end - start > 86400)
            return refuse(res, 400, "start and end must be Unix seconds, end after start");
        // The date fields are the start's in local time.
        if (req.get_param_value("day") != localStamp(start))
            return refuse(res, 400, "day must be the start as YYYYMMDD-HHMM in local time");
        if (inArchive(res, cat.channel(req.matches[1]), start))
            media.serveFile(req, res, "live.ts");
    });
    server.Get(R"(/catchup/fs/([0-9]+)/index\.m3u8)", [&cat, &media](const httplib::Request &req, httplib::Response &res) {
        if (!cat.channel(req.matches[1]))
            return refuse(res, 404, "no such channel");
        // Any known channel gets the live playlist here. The archive window is checked on the
        // timeshift request instead.
        media.serveLiveHls(res, req.matches[1]);
    });
    server.Get(R"(/catchup/fs/([0-9]+)/timeshift_rel-([^/]*)\.m3u8)",
               [&cat, &media](const httplib::Request &req, httplib::Response &res) {
                   long long offset = 0;
                   // The offset counts seconds back from now, so timeshift_rel-3600 asks for a
                   // start one hour ago, which must lie in the archive.
                   if (!number(req.matches[2], &offset))
                       return refuse(res, 400, "the offset must be whole seconds");
                   if (inArchive(res, cat.channel(req.matches[1]), std::time(nullptr) - offset))
                       media.serveArchiveHls(res, req.matches[1]);
               });
}
