/*
 * Serves files from one media folder over httplib. resolve turns a request name into a checked
 * path, and serveFile streams that path in range-aware pieces. serveLiveTs loops live.ts without
 * end at its own bit rate. The HLS methods build playlists over the segment list that loadHls
 * reads once from hls/index.m3u8 at construction; nothing changes that list afterwards, so the
 * const serving methods only read shared state, and the stopping flag ends any stream in progress.
 * Segment URLs in both playlists have the form /hls/<streamId>/<sequence>.ts, and serveHlsSegment
 * maps such a sequence number back to a segment file.
 */
#include "media.h"

#include <httplib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

// The stopping flag is held by reference, so the caller's atomic must outlive this object and
// every response it has begun.
Media::Media(std::string dir, std::atomic<bool> &stopping)
    : m_dir(std::move(dir)), m_stopping(stopping)
{
    // The segment list is read only here; a missing or empty index leaves it empty, and then every
    // HLS method answers 404.
    loadHls();
}

std::string Media::contentType(const std::string &name)
{
    // True when name ends with suffix, compared byte for byte, so ".MKV" falls through to the
    // octet-stream default.
    auto ends = [&](const char *suffix) {
        const std::string s(suffix);
        return name.size() >= s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0;
    };
    if (ends(".mkv")) return "video/x-matroska";
    if (ends(".mp4")) return "video/mp4";
    if (ends(".ts")) return "video/mp2t";
    if (ends(".m3u8")) return "application/vnd.apple.mpegurl";
    if (ends(".m3u")) return "audio/x-mpegurl";
    if (ends(".jpg") || ends(".jpeg")) return "image/jpeg";
    if (ends(".png")) return "image/png";
    if (ends(".srt")) return "application/x-subrip";
    return "application/octet-stream";
}

std::string Media::resolve(const std::string &relative) const
{
    // An empty, absolute or over-200-character name is refused before the disk is touched.
    if (relative.empty() || relative.size() > 200 || relative.front() == '/')
        return {};
    // Only ASCII letters, digits, '.', '_', '-' and '/' pass, which also rules out backslashes,
    // spaces and percent escapes.
    for (char c : relative) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '.' || c == '_' || c == '-' || c == '/';
        if (!ok)
            return {};
    }
    // No ".." or "." path elements: the name must stay inside the folder.
    std::stringstream parts(relative);
    std::string part;
    // Splitting on '/' also refuses empty elements, so "a//b" and "hls/" fail as well as "../x",
    // while "hls/seg0.ts" passes.
    while (std::getline(parts, part, '/'))
        if (part.empty() || part == "." || part == "..")
            return {};
    const fs::path path = fs::path(m_dir) / relative;
    std::error_code ec;
    // Directories and absent paths give "", as does any filesystem error reported through ec.
    if (!fs::is_regular_file(path, ec))
        return {};
    return path.string();
}

void Media::serveFile(const httplib::Request &req, httplib::Response &res, const std::string &relative) const
{
    const std::string path = resolve(relative);
    if (path.empty()) {
        res.status = 404;
        res.set_content("Not Found", "text/plain");
        return;
    }
    std::error_code ec;
    // size is the whole file length; httplib cuts ranges out of it through the content provider
    // below.
    const auto size = static_cast<size_t>(fs::file_size(path, ec));
    if (ec) {
        res.status = 404;
        return;
    }
    res.set_header("Accept-Ranges", "bytes");
    if (!req.ranges.empty()) {
        // One range is what players send; check it here so that a range past
        // the end gets 416 rather than a short or empty 206.
        const auto [first, last] = req.ranges.front();
        // A negative first marks a suffix range such as "bytes=-500", where last holds the suffix
        // length.
        const bool suffix = first < 0;
        // The cases sent 416 here are a start at or past the end (first 1000 on a 1000-byte file),
        // a zero-length suffix ("bytes=-0") and an end before the start.
        if ((!suffix && static_cast<size_t>(first) >= size) || (suffix && last <= 0)
            || (!suffix && last >= 0 && last < first)) {
            res.status = 416;
            res.set_header("Content-Range", "bytes */" + std::to_string(size));
            return;
        }
    }
    // The deleter closes the file when the last copy of the shared pointer goes, which is when
    // httplib releases the provider after the response.
    auto file = std::shared_ptr<std::FILE>(std::fopen(path.c_str(), "rb"), [](std::FILE *f) {
        if (f)
            std::fclose(f);
    });
    if (!file) {
        res.status = 404;
        return;
    }
    res.set_content_provider(
        size, contentType(relative),
        [file, this](size_t offset, size_t length, httplib::DataSink &sink) {
            // Returning false aborts the response, so shutdown does not wait for a long download
            // to finish.
            if (m_stopping)
                return false;
            char buf[64 * 1024];
            // Each call seeks to the offset it is asked for, because a call need not start where
            // the previous read ended.
            if (std::fseek(file.get(), static_cast<long>(offset), SEEK_SET) != 0)
                return false;
            // Each call reads at most 64 KiB; a zero read (end of file or error) ends the response
            // instead of looping.
            const size_t n = std::fread(buf, 1, std::min(length, sizeof buf), file.get());
            if (n == 0)
                return false;
            return sink.write(buf, n);
        });
}

void Media::serveLiveTs(httplib::Response &res) const
{
    const std::string path = resolve("live.ts");
    if (path.empty()) {
        res.status = 404;
        return;
    }
    // The whole file is read into memory once per request and shared with the provider, which may
    // outlive this function.
    auto data = std::make_shared<std::string>();
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        *data = ss.str();
    }
    // A file shorter than one 188-byte transport packet counts as no stream.
    if (data->size() < 188) {
        res.status = 404;
        return;
    }
    // live.duration, when present, holds the file's play time in seconds; anything unreadable or
    // not above 0.5 keeps 20.
    double duration = 20;
    if (const std::string d = resolve("live.duration"); !d.empty()) {
        std::ifstream in(d);
        in >> duration;
        if (!(duration > 0.5))
            duration = 20;
    }
    // Example: a 10,000,000-byte file lasting 20 s gives 500,000 bytes per second.
    const double bytesPerSecond = static_cast<double>(data->size()) / duration;
    const auto started = std::chrono::steady_clock::now();
    res.status = 200;
    res.set_header("Cache-Control", "no-cache");
    res.set_chunked_content_provider(
        "video/mp2t",
        [data, bytesPerSecond, started, this, cut = m_liveCutSeconds, sent = size_t(0)](size_t, httplib::DataSink &sink) mutable {
            if (cut > 0 && std::chrono::steady_clock::now() - started >= std::chrono::duration<double>(cut))
                return false; // the connection is dropped
            // Paced like a real channel: a short burst first, then the bit rate.
            constexpr size_t kChunk = 188 * 348; // about 64 KiB of whole packets
            while (!m_stopping) {
                const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
                // The extra 3 s is the opening burst: at 500,000 B/s about 1,500,000 bytes, some
                // 22 chunks of 65,424 bytes, go out at once, and later chunks wait until the clock
                // allows them.
                const double allowed = bytesPerSecond * (elapsed + 3.0);
                if (static_cast<double>(sent + kChunk) <= allowed)
                    break;
                // Polling every 50 ms lets the stopping flag end a waiting stream quickly.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (m_stopping || !sink.is_writable())
                return false;
            // The offset wraps by the file size and n stops a chunk at the file's end, so the next
            // chunk starts again at byte 0 and no chunk straddles the seam.
            const size_t offset = sent % data->size();
            const size_t n = std::min(kChunk, data->size() - offset);
            if (!sink.write(data->data() + offset, n))
                return false;
            sent += n;
            return true;
        });
}

void Media::loadHls()
{
    std::ifstream in(fs::path(m_dir) / "hls" / "index.m3u8");
    std::string line;
    // pending holds the duration from the last #EXTINF line until the next non-comment line, which
    // names that segment's file; -1 means none is pending.
    double pending = -1;
    while (std::getline(in, line)) {
        // Strips the carriage return of CRLF files so that tags and file names compare cleanly.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("#EXTINF:", 0) == 0) {
            // atof reads the number after "#EXTINF:" and stops at the comma, so "#EXTINF:2.000,"
            // gives 2.0; a zero or unparsable duration makes the following file line be skipped.
            pending = std::atof(line.c_str() + 8);
        } else if (!line.empty() && line.front() != '#' && pending > 0) {
            m_segments.push_back({line, pending});
            // m_targetDuration starts at 2, so the target duration is never below 2 s even when
            // all segments are shorter.
            m_targetDuration = std::max(m_targetDuration, pending);
            pending = -1;
        }
    }
}

void Media::serveLiveHls(httplib::Response &res, const std::string &streamId) const
{
    if (m_segments.empty()) {
        res.status = 404;
        return;
    }
    // The window slides with the clock: sequence numbers grow by one per
    // segment duration, and the segments repeat with a discontinuity marker.
    const double segment = m_segments.front().duration;
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // Example: with 2 s segments, epoch second 1,700,000,000 gives current 850,000,000, and the
    // window covers sequences 849,999,996 to 850,000,000.
    const long long current = static_cast<long long>(std::chrono::duration<double>(now).count() / segment);
    const long long count = static_cast<long long>(m_segments.size());
    constexpr long long kWindow = 5;
    const long long first = current - kWindow + 1;
    std::string out = "#EXTM3U\n#EXT-X-VERSION:3\n";
    out += "#EXT-X-TARGETDURATION:" + std::to_string(static_cast<int>(std::ceil(m_targetDuration))) + "\n";
    out += "#EXT-X-MEDIA-SEQUENCE:" + std::to_string(first) + "\n";
    // This counts the wraps before first: with 4 segments and first 10, discontinuities fell at
    // sequences 4 and 8, and (10 - 1) / 4 gives 2.
    out += "#EXT-X-DISCONTINUITY-SEQUENCE:" + std::to_string(first > 0 ? (first - 1) / count : 0) + "\n";
    for (long long seq = first; seq <= current; ++seq) {
        // seq % count picks the file, so sequence numbers cycle through the segment list, and each
        // wrap to index 0 gets the discontinuity marker.
        const auto &seg = m_segments[static_cast<size_t>(seq % count)];
        if (seq % count == 0 && seq > 0)
            out += "#EXT-X-DISCONTINUITY\n";
        char extinf[48];
        std::snprintf(extinf, sizeof extinf, "#EXTINF:%.3f,\n", seg.duration);
        out += extinf;
        // These sequence numbers come back through serveHlsSegment, which applies the same modulo.
        out += "/hls/" + streamId + "/" + std::to_string(seq) + ".ts\n";
    }
    res.set_header("Cache-Control", "no-cache");
    res.set_content(out, "application/vnd.apple.mpegurl");
}

void Media::serveArchiveHls(httplib::Response &res, const std::string &streamId) const
{
    if (m_segments.empty()) {
        res.status = 404;
        return;
    }
    // Unlike the live playlist, sequence numbers start at 0 and each segment keeps its own
    // duration; the end tag tells players the list is complete.
    std::string out = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-PLAYLIST-TYPE:VOD\n";
    out += "#EXT-X-TARGETDURATION:" + std::to_string(static_cast<int>(std::ceil(m_targetDuration))) + "\n";
    out += "#EXT-X-MEDIA-SEQUENCE:0\n";
    for (std::size_t seq = 0; seq < m_segments.size(); ++seq) {
        char extinf[48];
        std::snprintf(extinf, sizeof extinf, "#EXTINF:%.3f,\n", m_segments[seq].duration);
        out += extinf;
        out += "/hls/" + streamId + "/" + std::to_string(seq) + ".ts\n";
    }
    out += "#EXT-X-ENDLIST\n";
    res.set_content(out, "application/vnd.apple.mpegurl");
}

void Media::serveHlsSegment(const httplib::Request &req, httplib::Response &res, long long sequence) const
{
    if (m_segments.empty() || sequence < 0) {
        res.status = 404;
        return;
    }
    // The modulo maps live sequence numbers of any size into the list, while archive numbers 0 to
    // size-1 map to themselves.
    serveFile(req, res, "hls/" + m_segments[static_cast<size_t>(sequence % static_cast<long long>(m_segments.size()))].file);
}
