// The provider guide of the demo channels: four days of programmes made from
// each channel's number, the same at every call.
#include "catalog.h"
#include "catalog_names.h"

#include "json_writer.h"
#include "transport.h"

#include <algorithm>
#include <array>

namespace catalog {

namespace {

// Formats t in the server's local time zone. The default pattern gives 19 characters, which fits
// the 32-byte buffer.
std::string localDateTime(std::time_t t, const char *pattern = "%Y-%m-%d %H:%M:%S")
{
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, pattern, &tm);
    return buf;
}

// Returns local midnight dayOffset days from t's date. mktime normalises an out-of-range tm_mday,
// and tm_isdst -1 lets it choose daylight saving, so a day with a clock change spans 23 or 25
// hours.
std::time_t localMidnight(std::time_t t, int dayOffset)
{
    std::tm tm{};
    localtime_r(&t, &tm);
    tm.tm_hour = 0;
    tm.tm_min = 0;
    tm.tm_sec = 0;
    tm.tm_mday += dayOffset;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// Programme titles by channel genre: news, sport, entertainment, kids, french, music, adult.
const std::vector<std::vector<const char *>> kProgrammes = {
    {"Morning Briefing", "World Report", "Business Hour", "Weather Watch", "Headlines at Noon",
     "The Evening News", "Night Desk", "Press Review"},
    {"Matchday Live", "Goals of the Week", "Tennis: Final Set", "Motor Racing Weekly",
     "Sports Centre", "Cycling: Mountain Stage"},
    {"Movie Premiere", "Classic Cinema", "Comedy Night", "Drama Double Bill", "Talk Show Tonight",
     "Quiz Time"},
    {"Cartoon Carnival", "Little Explorers", "Story Time", "Puzzle Friends", "Animal Adventures"},
    {"Le Journal de 20h", "Télé-matin — édition spéciale", "Météo à la une", "Ça se discute",
     "Cinéma de minuit", "Des chiffres et des lettres"},
    {"Top 40 Countdown", "Rock Classics", "Unplugged Session", "Chill Out Lounge", "Live in Concert"},
    {"Late Night Special", "After Dark", "Midnight Show"},
};

} // namespace

std::string Catalog::epg(const std::string &streamId, std::time_t now, int limit) const
{
    const Channel *c = channel(streamId);
    // Unknown channels and channels without a guide get an empty listing rather than an error.
    if (!c || !c->hasEpg)
        return R"({"epg_listings":[]})";
    std::string out;
    JsonWriter w(out);
    w.beginObject().key("epg_listings").beginArray();
    int written = 0;
    programmes(*c, now, [&](const Programme &p) {
        const std::time_t start = p.start, stop = p.stop;
        // With a limit, finished programmes are skipped and only the first limit unfinished ones
        // are written. The walk over all four days still runs to the end.
        if (limit > 0 && (stop <= now || written >= limit))
            return;
        // The listing id joins the stream id with the start in minutes modulo 10^7, so stream 1001
        // at minute 25 gives 10010000025. Title and description are sent in Base64.
        w.beginObject()
            .kv("id", idText(c->streamId * 10000000LL + (start / 60) % 10000000LL))
            .kv("epg_id", idText(c->streamId % 1000))
            .kv("title", transport::toBase64(p.title))
            .kv("lang", "")
            .kv("start", localDateTime(start))
            .kv("end", localDateTime(stop))
            .kv("description", transport::toBase64(p.description))
            .kv("channel_id", c->epgChannelId)
            .kv("start_timestamp", idText(start))
            .kv("stop_timestamp", idText(stop))
            .kv("now_playing", start <= now && now < stop ? 1 : 0)
            .kv("has_archive", p.archived ? 1 : 0)
            .endObject();
        ++written;
    });
    w.endArray().endObject();
    return out;
}

void Catalog::programmes(const Channel &c, std::time_t now,
                         const std::function<void(const Programme &)> &visit) const
{
    // Programme lengths in minutes. 60 appears twice, so it is drawn twice as often.
    static constexpr std::array<int, 6> kLengths = {30, 45, 60, 60, 90, 120};
    const auto &titles = kProgrammes[static_cast<size_t>(c.genre) % kProgrammes.size()];
    // Days -2 to 1 cover two past days, today and tomorrow, each filled from local midnight to the
    // next.
    for (int day = -2; day <= 1; ++day) {
        const std::time_t dayStart = localMidnight(now, day);
        const std::time_t dayEnd = localMidnight(now, day + 1);
        std::time_t t = dayStart;
        for (int i = 0; t < dayEnd; ++i) {
            // The hash depends only on channel, day start and slot, so calls on the same day
            // repeat the same schedule. Its low bits pick the length, bits from 8 the title and
            // bits from 16 the description.
            const std::uint64_t h = mix(static_cast<std::uint64_t>(c.streamId) * 1000003ULL
                                        ^ static_cast<std::uint64_t>(dayStart) ^ (static_cast<std::uint64_t>(i) << 40));
            Programme p;
            p.start = t;
            // The last slot is cut at midnight, so each day ends exactly at dayEnd.
            p.stop = std::min<std::time_t>(t + kLengths[h % kLengths.size()] * 60, dayEnd);
            t = p.stop;
            // A programme is archived when the channel has an archive, the programme ended by now
            // and it started within archiveDays. With 3 days, a start before now - 259200 is not
            // archived.
            p.archived = c.tvArchive && p.stop <= now && p.start >= now - c.archiveDays * 86400LL;
            p.title = titles[(h >> 8) % titles.size()];
            p.description = kDescriptions[(h >> 16) % kDescriptions.size()];
            visit(p);
        }
    }
}

} // namespace catalog
