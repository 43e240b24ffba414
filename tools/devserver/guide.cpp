#include "guide.h"

#include <httplib.h>
#include <zlib.h>

#include <ctime>

#include "catalog.h"
#include "catchup.h"
#include "media.h"

namespace {

std::string xmlEscaped(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string xmltvTime(std::time_t t)
{
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S +0000", &tm);
    return text;
}

std::string xmltv(const catalog::Catalog &cat, std::time_t now)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n<tv generator-info-name=\"vantiro-devserver\">\n";
    for (const catalog::Channel &c : cat.channels) {
        if (!c.hasEpg || c.epgChannelId.empty())
            continue;
        out += "  <channel id=\"" + xmlEscaped(c.epgChannelId) + "\">\n    <display-name>"
               + xmlEscaped(c.name) + "</display-name>\n  </channel>\n";
    }
    for (const catalog::Channel &c : cat.channels) {
        if (!c.hasEpg || c.epgChannelId.empty())
            continue;
        cat.programmes(c, now, [&](const catalog::Catalog::Programme &p) {
            out += "  <programme start=\"" + xmltvTime(p.start) + "\" stop=\"" + xmltvTime(p.stop)
                   + "\" channel=\"" + xmlEscaped(c.epgChannelId) + "\">\n    <title lang=\"en\">"
                   + xmlEscaped(p.title) + "</title>\n    <desc lang=\"en\">" + xmlEscaped(p.description)
                   + "</desc>\n  </programme>\n";
        });
    }
    return out + "</tv>\n";
}

std::string gzipped(const std::string &data)
{
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    std::string out(deflateBound(&z, uLong(data.size())) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    const int status = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return status == Z_STREAM_END ? out : std::string();
}

} // namespace

std::string demoM3u(const catalog::Catalog &cat, const std::string &liveExt)
{
    std::string list = cat.m3u("", "", liveExt, false);
    const std::string header = "#EXTM3U\n";
    if (list.compare(0, header.size(), header) == 0)
        list.replace(0, header.size(), "#EXTM3U url-tvg=\"" + cat.baseUrl() + "/guide/demo.xml.gz\"\n");
    return list + catchupEntries(cat);
}

std::string guardedM3u(const catalog::Catalog &cat)
{
    return std::string("#EXTM3U\n#EXTINF:-1 tvg-id=\"guarded.vantiro\" group-title=\"Guarded\",Guarded Channel\n"
                       "#EXTVLCOPT:http-user-agent=") + guarded::userAgent + "\n#EXTVLCOPT:http-referrer="
           + guarded::referrer + "\n#EXTHTTP:{\"" + guarded::headerName + "\":\"" + guarded::headerValue
           + "\"}\n" + cat.baseUrl() + "/guarded/live/1001.ts\n";
}

void registerGuideRoutes(httplib::Server &server, const catalog::Catalog &cat, const Media &media)
{
    server.Get(R"(/guide/demo\.xml(\.gz)?)", [&cat](const httplib::Request &req, httplib::Response &res) {
        const std::string text = xmltv(cat, std::time(nullptr));
        if (req.matches[1].length() > 0)
            res.set_content(gzipped(text), "application/gzip");
        else
            res.set_content(text, "application/xml");
    });
    server.Get(R"(/guarded/live/([0-9]+)\.ts)", [&media](const httplib::Request &req, httplib::Response &res) {
        if (req.get_header_value("User-Agent") != guarded::userAgent
            || req.get_header_value("Referer") != guarded::referrer
            || req.get_header_value(guarded::headerName) != guarded::headerValue) {
            res.status = 403;
            res.set_content("Forbidden", "text/plain");
            return;
        }
        media.serveFile(req, res, "live.ts");
    });
}
