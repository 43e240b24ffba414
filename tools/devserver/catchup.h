#pragma once

#include <string>

namespace httplib {
class Server;
}
namespace catalog {
class Catalog;
}
class Media;

// Catch-up for plain M3U lists: the demo list's channels in each catch-up
// mode and the archive addresses those modes build, answered with the demo
// media once the placeholders they carry check out (400 with the reason
// otherwise; 404 for a time outside the channel's archive).
//
//   /catchup/live/ID.ts                  live.ts as a live stream; with
//                                        ?utc=START&lutc=NOW (modes append and shift)
//                                        the recording from START
//   /catchup/archive/ID.ts?start=S&end=E&day=YYYYMMDD-HHMM   the template of mode default
//   /catchup/fs/ID/index.m3u8            a live HLS playlist; timeshift_rel-N.m3u8
//                                        beside it is the recording from N seconds ago
//   (mode xc uses the panel's /live/demo/demo/ID.ts and /timeshift/... paths)
void registerCatchupRoutes(httplib::Server &server, const catalog::Catalog &catalog, const Media &media);

// The demo list's catch-up entries (one per mode), for channels of the
// catalogue that have an archive, so the guide matches them by tvg-id.
std::string catchupEntries(const catalog::Catalog &catalog);
