#pragma once

#include <string>

namespace httplib {
class Server;
}
namespace catalog {
class Catalog;
}
class Media;

// What plain M3U lists bring beyond the panel: the XMLTV programme guide named
// in a list's header, and a stream that plays only with the HTTP options its
// entry asks for.
//
//   /guide/demo.xml, /guide/demo.xml.gz   the guide of every channel that has one
//   /guarded/live/ID.ts                   live.ts, but 403 unless the request has
//                                         the user agent, referrer and header below
void registerGuideRoutes(httplib::Server &server, const catalog::Catalog &catalog, const Media &media);

// The demo M3U list (plain paths), whose header names the guide.
std::string demoM3u(const catalog::Catalog &catalog, const std::string &liveExt);
// A list of one channel on the guarded path, with the option lines it needs.
std::string guardedM3u(const catalog::Catalog &catalog);

namespace guarded {
inline constexpr const char *userAgent = "VantiroGuard/1.0";
inline constexpr const char *referrer = "http://guard.example/";
inline constexpr const char *headerName = "X-Guard";
inline constexpr const char *headerValue = "one, two";
} // namespace guarded
