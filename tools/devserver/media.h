#pragma once

#include <atomic>
#include <string>
#include <vector>

namespace httplib {
struct Request;
struct Response;
}

// Serving the generated media: files with byte ranges, an endless paced live
// MPEG-TS stream and a sliding live HLS playlist over the generated segments.
class Media {
public:
    Media(std::string dir, std::atomic<bool> &stopping);

    const std::string &dir() const { return m_dir; }

    // The absolute path of a file inside the media folder, or "" when the
    // relative name is unsafe or the file does not exist.
    std::string resolve(const std::string &relative) const;

    // Answers with the file (200, or 206 for a Range request; 416 for a range
    // past the end; 404 when missing).
    void serveFile(const httplib::Request &req, httplib::Response &res, const std::string &relative) const;

    // An endless live stream made by looping live.ts at its own bit rate
    // (ended after the cut, when one is set).
    void serveLiveTs(httplib::Response &res) const;
    // Live MPEG-TS answers end after this many seconds (0: never), as when a
    // provider drops the connection.
    void setLiveCutSeconds(double seconds) { m_liveCutSeconds = seconds; }

    // A live HLS playlist whose segments are served by serveHlsSegment.
    void serveLiveHls(httplib::Response &res, const std::string &streamId) const;
    // A recording as an HLS playlist: the segments once through, then its end.
    void serveArchiveHls(httplib::Response &res, const std::string &streamId) const;
    void serveHlsSegment(const httplib::Request &req, httplib::Response &res, long long sequence) const;

    static std::string contentType(const std::string &name);

private:
    struct Segment {
        std::string file;
        double duration = 0;
    };
    void loadHls();

    std::string m_dir;
    std::atomic<bool> &m_stopping;
    std::vector<Segment> m_segments;
    double m_targetDuration = 2;
    double m_liveCutSeconds = 0;
};
