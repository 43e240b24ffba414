/*
 * Serves the XMLTV guide of the catalogue's channels, the demo M3U list whose header names it, and
 * a guarded stream. XmltvStream walks the channel list twice, first writing channel elements and
 * then each channel's programmes, and hands out roughly 64 KB of text per call to next,
 * gzip-deflated for the .gz address. The guide route's chunked content provider pulls pieces until
 * the stream reports done or broken. guardedM3u writes the header options that the /guarded route
 * then demands exactly.
 */
#include "guide.h"

#include <httplib.h>
#include <zlib.h>

#include <ctime>
#include <memory>

#include "catalog.h"
#include "catchup.h"
#include "media.h"

namespace {

// Escapes the four characters that matter in element text and double-quoted attributes; every
// other byte, UTF-8 included, passes unchanged.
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

// XMLTV time in UTC as YYYYMMDDhhmmss followed by a fixed +0000 offset; gmtime_r writes into the
// local tm, so concurrent requests share no static buffer.
std::string xmltvTime(std::time_t t)
{
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S +0000", &tm);
    return text;
}

// The guide written piece by piece as it is sent: the big catalogues' guides
// run to hundreds of MB, and a client should not wait for all of it before its
// first byte. Compressed on the way for the .gz address.
class XmltvStream {
public:
    XmltvStream(const catalog::Catalog &cat, std::time_t now, bool gzip) : m_cat(cat), m_now(now), m_gzip(gzip)
    {
        // Window bits 15 + 16 ask zlib for a gzip header and trailer instead of the zlib wrapper;
        // a failed init marks the stream broken, so next returns nothing.
        if (m_gzip && deflateInit2(&m_z, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            m_broken = true;
    }
    ~XmltvStream()
    {
        if (m_gzip)
            deflateEnd(&m_z);
    }
    XmltvStream(const XmltvStream &) = delete;
    bool done() const { return m_finished; }
    bool broken() const { return m_broken; }
    XmltvStream &operator=(const XmltvStream &) = delete;

    // The next piece of the document (compressed when asked); empty once all is out.
    std::string next()
    {
        if (m_broken || m_finished)
            return {};
        std::string text;
        const auto &channels = m_cat.channels;
        // The XML header goes only into the first piece: the loop below always moves m_index or
        // m_pass on, so this test never holds again.
        if (m_pass == 0 && m_index == 0)
            text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n<tv generator-info-name=\"vantiro-devserver\">\n";
        // About 64 KB of programmes, or a few hundred channel elements, per piece.
        while (m_pass < 2 && text.size() < 64 * 1024) {
            // The end of the channel list starts the next pass from the first channel; after the
            // second pass the loop ends.
            if (m_index >= channels.size()) {
                ++m_pass;
                m_index = 0;
                continue;
            }
            const catalog::Channel &c = channels[m_index++];
            // Channels without a guide or guide id are skipped in both passes, so every programme
            // names a channel element written earlier.
            if (!c.hasEpg || c.epgChannelId.empty())
                continue;
            if (m_pass == 0) {
                text += "  <channel id=\"" + xmlEscaped(c.epgChannelId) + "\">\n    <display-name>"
                        + xmlEscaped(c.name) + "</display-name>\n  </channel>\n";
                continue;
            }
            // All programmes of one channel are appended before the size test runs again, so a
            // piece can exceed 64 KB by one channel's schedule.
            m_cat.programmes(c, m_now, [&](const catalog::Catalog::Programme &p) {
                text += "  <programme start=\"" + xmltvTime(p.start) + "\" stop=\"" + xmltvTime(p.stop)
                        + "\" channel=\"" + xmlEscaped(c.epgChannelId) + "\">\n    <title lang=\"en\">"
                        + xmlEscaped(p.title) + "</title>\n    <desc lang=\"en\">" + xmlEscaped(p.description)
                        + "</desc>\n  </programme>\n";
            });
        }
        // The closing tag rides in the last piece, which the deflate call then finishes.
        const bool last = m_pass >= 2;
        if (last) {
            text += "</tv>\n";
            m_finished = true;
        }
        return m_gzip ? deflated(text, last) : text;
    }

private:
    // Feeds the whole piece to zlib and drains output in 64 KB blocks: a full block means more may
    // be pending, and on the last piece Z_FINISH is repeated while it returns Z_OK, until
    // Z_STREAM_END. Under Z_NO_FLUSH the result is often empty while zlib buffers input.
    // Z_BUF_ERROR only means no progress was possible and is not counted as a failure.
    std::string deflated(const std::string &text, bool last)
    {
        std::string out;
        m_z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.data()));
        m_z.avail_in = uInt(text.size());
        char buffer[64 * 1024];
        int status = Z_OK;
        do {
            m_z.next_out = reinterpret_cast<Bytef *>(buffer);
            m_z.avail_out = sizeof buffer;
            status = deflate(&m_z, last ? Z_FINISH : Z_NO_FLUSH);
            out.append(buffer, sizeof buffer - m_z.avail_out);
        } while (m_z.avail_out == 0 || (last && status == Z_OK));
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
            m_broken = true;
        return out;
    }

    const catalog::Catalog &m_cat;
    std::time_t m_now;
    bool m_gzip;
    z_stream m_z{};
    int m_pass = 0; // 0: channel elements, 1: programmes
    // Position of the next channel within the current pass.
    std::size_t m_index = 0;
    bool m_finished = false;
    bool m_broken = false;
};

} // namespace

std::string demoM3u(const catalog::Catalog &cat, const std::string &liveExt)
{
    std::string list = cat.m3u("", "", liveExt, false);
    const std::string header = "#EXTM3U\n";
    // Only a list that starts with exactly "#EXTM3U\n" gets the url-tvg attribute naming the
    // compressed guide; the catch-up entries are appended either way.
    if (list.compare(0, header.size(), header) == 0)
        list.replace(0, header.size(), "#EXTM3U url-tvg=\"" + cat.baseUrl() + "/guide/demo.xml.gz\"\n");
    return list + catchupEntries(cat);
}

std::string guardedM3u(const catalog::Catalog &cat)
{
    // The option lines come from the same guarded constants that the route compares, so list and
    // check agree; the EXTHTTP JSON is assembled without escaping, so those constants must contain
    // no quote or backslash.
    return std::string("#EXTM3U\n#EXTINF:-1 tvg-id=\"guarded.vantiro\" group-title=\"Guarded\",Guarded Channel\n"
                       "#EXTVLCOPT:http-user-agent=") + guarded::userAgent + "\n#EXTVLCOPT:http-referrer="
           + guarded::referrer + "\n#EXTHTTP:{\"" + guarded::headerName + "\":\"" + guarded::headerValue
           + "\"}\n" + cat.baseUrl() + "/guarded/live/1001.ts\n";
}

void registerGuideRoutes(httplib::Server &server, const catalog::Catalog &cat, const Media &media)
{
    server.Get(R"(/guide/demo\.xml(\.gz)?)", [&cat](const httplib::Request &req, httplib::Response &res) {
        // Group 1 of the pattern is the optional .gz suffix, so a non-empty match selects gzip.
        const bool gzip = req.matches[1].length() > 0;
        // The provider lambda captures this shared_ptr, so the stream outlives the handler and
        // lives as long as the library keeps the provider.
        auto stream = std::make_shared<XmltvStream>(cat, std::time(nullptr), gzip);
        // With the charset named the server library leaves the plain form
        // as it is: its own compression of a stream reaches Qt clients empty.
        res.set_chunked_content_provider(gzip ? "application/gzip" : "application/xml; charset=utf-8",
                                         [stream](std::size_t, httplib::DataSink &sink) {
                                             // A compressed piece may be empty while zlib gathers input.
                                             for (;;) {
                                                 const std::string piece = stream->next();
                                                 // Returning false, from sink.write or on a broken
                                                 // stream, stops the transfer; sink.done ends the
                                                 // chunked body.
                                                 if (!piece.empty())
                                                     return sink.write(piece.data(), piece.size());
                                                 if (stream->broken())
                                                     return false;
                                                 if (stream->done()) {
                                                     sink.done();
                                                     return true;
                                                 }
                                             }
                                         });
    });
    server.Get(R"(/guarded/live/([0-9]+)\.ts)", [&media](const httplib::Request &req, httplib::Response &res) {
        // All three headers must equal the constants exactly; an absent header reads as empty text
        // and, like any mismatch, gives 403 before any media is served.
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
