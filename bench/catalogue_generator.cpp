/*
 * Produces deterministic benchmark inputs from a seed: an M3U playlist, six Xtream JSON texts
 * (three category lists plus movies, series and channels), an XMLTV guide, and favourite, watched
 * and continue marks. Each generator builds its own Rng from the seed, so its output depends only
 * on its own arguments. Ids follow fixed ranges: movies from 500000, series from 700000, channels
 * from 100000. The marks draw from those same ranges, so they name items the catalogue holds. Text
 * is built in a std::string with capacity reserved ahead and converted to Qt once, at the end.
 */
#include "catalogue_generator.h"

#include <QDateTime>

#include <algorithm>
#include <random>
#include <string>

namespace benchdata {

namespace {

// Twenty-eight words. title() picks among them through std::size, so adding words needs no other
// change.
const char *const kWords[] = {"Night",  "River",  "Golden", "Silent", "Storm",  "Empire", "Last",
                              "Broken", "Signal", "Winter", "Garden", "Shadow", "City",   "Ocean",
                              "Hidden", "Fire",   "Light",  "Road",   "Crown",  "Dream",  "Wild",
                              "Secret", "Iron",   "Blue",   "Red",    "North",  "Heart",  "Stone"};
// Ten country codes. Several callers index this list with below(10) or c % 10, so it must keep ten
// entries.
const char *const kCountries[] = {"US", "UK", "FR", "DE", "IT", "ES", "AR", "TR", "IN", "BR"};

// Wraps a 64-bit Mersenne Twister. below(n) takes the draw modulo n, giving 0 to n−1, and needs n
// > 0.
struct Rng {
    std::mt19937_64 engine;
    explicit Rng(quint64 seed) : engine(seed) {}
    int below(int n) { return int(engine() % quint64(n)); }
    // Joins the given number of words with single spaces, for example "Storm City" for title(2). A
    // count of zero gives an empty string.
    std::string title(int words)
    {
        std::string t;
        for (int i = 0; i < words; ++i) {
            if (i)
                t += ' ';
            t += kWords[below(int(std::size(kWords)))];
        }
        return t;
    }
    // Returns n lowercase hexadecimal digits, used in logo and image file names and in trailer
    // codes.
    std::string hex(int n)
    {
        static const char digits[] = "0123456789abcdef";
        std::string s;
        for (int i = 0; i < n; ++i)
            s += digits[below(16)];
        return s;
    }
};

// The base of every generated stream URL and of the playlist's guide link.
const std::string kHost = "http://line.provider-example.tv:8080";

} // namespace

// Each entry is an #EXTINF line followed by its URL line. Ids start at 100000 and rise by one per
// entry of any kind, so exactly entries pairs are written.
QByteArray m3uPlaylist(int entries, quint64 seed)
{
    Rng rng(seed);
    std::string out = "#EXTM3U url-tvg=\"" + kHost + "/xmltv.php\"\n";
    // Reserves about 300 bytes per entry ahead of time, so the string rarely reallocates.
    out.reserve(std::size_t(entries) * 300);
    int i = 0;
    long long id = 100000;
    int episodes = 0;
    while (i < entries) {
        // Episodes come in runs; they start whenever their share falls behind 15 %.
        const int kind = episodes < i * 15 / 100 ? 100 : rng.below(85);
        if (kind < 60) {
            const std::string country = kCountries[rng.below(10)];
            // Names look like "FR: Storm City 237 HD", where the number is id % 1000.
            const std::string name = country + ": " + rng.title(2) + " " + std::to_string(id % 1000) + " HD";
            out += "#EXTINF:-1 tvg-id=\"" + rng.title(1) + std::to_string(id) + "." + country
                   + "\" tvg-name=\"" + name + "\" tvg-logo=\"http://logos.provider-example.tv/"
                   + rng.hex(12) + ".png\" group-title=\"" + country + " | " + rng.title(1)
                   + "\"," + name + "\n" + kHost + "/live/user/pass/" + std::to_string(id) + ".ts\n";
            ++i;
            ++id;
        } else if (kind < 85) {
            const std::string name = rng.title(3) + " (" + std::to_string(1970 + rng.below(55)) + ")";
            out += "#EXTINF:-1 tvg-id=\"\" tvg-name=\"" + name
                   + "\" tvg-logo=\"https://image.tmdb.org/t/p/w600_and_h900_bestv2/" + rng.hex(24)
                   + ".jpg\" group-title=\"VOD | " + kCountries[rng.below(10)] + " " + rng.title(1)
                   + "\"," + name + "\n" + kHost + "/movie/user/pass/" + std::to_string(id) + ".mkv\n";
            ++i;
            ++id;
        } else {
            // A run of episodes of one series: 1 to 3 seasons of 3 to 10.
            const std::string show = rng.title(2) + " " + std::to_string(id % 997);
            const std::string logo = "https://image.tmdb.org/t/p/w600_and_h900_bestv2/" + rng.hex(24) + ".jpg";
            const std::string group = std::string("SERIES | ") + kCountries[rng.below(10)];
            const int seasons = 1 + rng.below(3);
            const int perSeason = 3 + rng.below(8);
            // Both loops also stop at entries, so a run is cut short at the end of the list
            // instead of overshooting the requested count.
            for (int s = 1; s <= seasons && i < entries; ++s) {
                for (int e = 1; e <= perSeason && i < entries; ++e) {
                    char tag[16];
                    // Produces tags such as "S02E07". Seasons go up to 3 and episodes up to 10,
                    // well inside the 16-byte buffer.
                    std::snprintf(tag, sizeof tag, "S%02dE%02d", s, e);
                    const std::string name = show + " " + tag;
                    out += "#EXTINF:-1 tvg-id=\"\" tvg-name=\"" + name + "\" tvg-logo=\"" + logo
                           + "\" group-title=\"" + group + "\"," + name + "\n" + kHost
                           + "/series/user/pass/" + std::to_string(id) + ".mkv\n";
                    ++i;
                    ++episodes;
                    ++id;
                }
            }
        }
    }
    return QByteArray::fromStdString(out);
}

namespace {

// Writes a JSON array of count categories with ids firstId to firstId + count − 1, each named "CC
// | Word Word" with parent_id 0.
std::string categories(Rng &rng, int count, int firstId)
{
    std::string out = "[";
    for (int c = 0; c < count; ++c) {
        if (c)
            out += ',';
        out += "{\"category_id\":\"" + std::to_string(firstId + c) + "\",\"category_name\":\""
               + kCountries[rng.below(10)] + " | " + rng.title(2) + "\",\"parent_id\":0}";
    }
    return out + "]";
}

} // namespace

XtreamTexts xtreamCatalogue(int movies, int series, int channels, quint64 seed)
{
    Rng rng(seed);
    XtreamTexts t;
    // Movie categories take ids 1000–1199, series 2000–2099 and live 3000–3059. Every item draws
    // its category from its own range, so each reference names a listed category. One Rng serves
    // all six texts in turn, so each text depends on the ones generated before it.
    const int movieCats = 200, seriesCats = 100, liveCats = 60;
    t.movieCategories = QString::fromStdString(categories(rng, movieCats, 1000));
    t.seriesCategories = QString::fromStdString(categories(rng, seriesCats, 2000));
    t.channelCategories = QString::fromStdString(categories(rng, liveCats, 3000));

    std::string out = "[";
    out.reserve(std::size_t(movies) * 420);
    for (int m = 0; m < movies; ++m) {
        const int cat = 1000 + rng.below(movieCats);
        const int rating = rng.below(100);
        if (m)
            out += ',';
        // Each rating from 0 to 99 yields two fields. For example, 73 gives "rating" 7.3 (73/10
        // and 73 % 10) and "rating_5based" 3.6 (73/20 and (73/2) % 10). "added" grows by 97 per
        // movie. Slashes in URLs are written escaped as \/.
        out += "{\"num\":" + std::to_string(m + 1) + ",\"name\":\"" + rng.title(3) + " ("
               + std::to_string(1970 + rng.below(55)) + ")\",\"stream_type\":\"movie\",\"stream_id\":"
               + std::to_string(500000 + m) + ",\"stream_icon\":\"https:\\/\\/image.tmdb.org\\/t\\/p\\/w600_and_h900_bestv2\\/"
               + rng.hex(24) + ".jpg\",\"rating\":" + std::to_string(rating / 10) + "."
               + std::to_string(rating % 10) + ",\"rating_5based\":" + std::to_string(rating / 20) + "."
               + std::to_string((rating / 2) % 10) + ",\"added\":\"" + std::to_string(1600000000 + m * 97)
               + "\",\"is_adult\":\"0\",\"category_id\":\"" + std::to_string(cat) + "\",\"category_ids\":["
               + std::to_string(cat) + "],\"container_extension\":\"" + (rng.below(3) ? "mkv" : "mp4")
               + "\",\"custom_sid\":\"\",\"direct_source\":\"\"}";
    }
    t.movies = QString::fromStdString(out + "]");

    out = "[";
    out.reserve(std::size_t(series) * 700);
    for (int s = 0; s < series; ++s) {
        const int cat = 2000 + rng.below(seriesCats);
        if (s)
            out += ',';
        // Release dates come out as "20YY-0M-1D", with years 2010–2024, months 1–9 and days 10–19.
        // One series in four has a null youtube_trailer.
        out += "{\"num\":" + std::to_string(s + 1) + ",\"name\":\"" + rng.title(2) + "\",\"series_id\":"
               + std::to_string(700000 + s) + ",\"cover\":\"https:\\/\\/image.tmdb.org\\/t\\/p\\/w600_and_h900_bestv2\\/"
               + rng.hex(24) + ".jpg\",\"plot\":\"" + rng.title(12) + ".\",\"cast\":\"" + rng.title(4)
               + "\",\"director\":\"" + rng.title(2) + "\",\"genre\":\"Drama \\/ " + rng.title(1)
               + "\",\"releaseDate\":\"20" + std::to_string(10 + rng.below(15)) + "-0" + std::to_string(1 + rng.below(9))
               + "-1" + std::to_string(rng.below(10)) + "\",\"last_modified\":\"" + std::to_string(1600000000 + s * 311)
               + "\",\"rating\":\"" + std::to_string(1 + rng.below(9)) + "\",\"rating_5based\":" + std::to_string(rng.below(5))
               + ",\"backdrop_path\":[\"https:\\/\\/image.tmdb.org\\/t\\/p\\/w1280\\/" + rng.hex(24)
               + ".jpg\"],\"youtube_trailer\":" + (rng.below(4) ? "\"" + rng.hex(11) + "\"" : std::string("null"))
               + ",\"episode_run_time\":\"" + std::to_string(20 + rng.below(40)) + "\",\"category_id\":\""
               + std::to_string(cat) + "\",\"category_ids\":[" + std::to_string(cat) + "]}";
    }
    t.series = QString::fromStdString(out + "]");

    out = "[";
    out.reserve(std::size_t(channels) * 380);
    for (int c = 0; c < channels; ++c) {
        const int cat = 3000 + rng.below(liveCats);
        // One channel in ten gets tv_archive 1 with tv_archive_duration 3. The rest get 0 for
        // both.
        const bool archive = rng.below(10) == 0;
        if (c)
            out += ',';
        out += "{\"num\":" + std::to_string(c + 1) + ",\"name\":\"" + kCountries[rng.below(10)] + ": "
               + rng.title(2) + " HD\",\"stream_type\":\"live\",\"stream_id\":" + std::to_string(100000 + c)
               + ",\"stream_icon\":\"http:\\/\\/logos.provider-example.tv\\/" + rng.hex(12)
               + ".png\",\"epg_channel_id\":\"" + rng.title(1) + std::to_string(c) + ".tv\",\"added\":\""
               + std::to_string(1500000000 + c * 13) + "\",\"is_adult\":\"0\",\"category_id\":\""
               + std::to_string(cat) + "\",\"category_ids\":[" + std::to_string(cat)
               + "],\"custom_sid\":\"\",\"tv_archive\":" + (archive ? "1" : "0")
               + ",\"direct_source\":\"\",\"tv_archive_duration\":" + (archive ? "3" : "0") + "}";
    }
    t.channels = QString::fromStdString(out + "]");
    return t;
}

// All channels are declared first, then each channel's programmes in order. descriptionWords sets
// the length of each description, which is what makes the larger guide grow.
QByteArray xmltvGuide(int channels, int days, qint64 firstDay, quint64 seed, int descriptionWords)
{
    Rng rng(seed);
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n"
                      "<tv generator-info-name=\"bench\" source-info-name=\"generated\">\n";
    // Reserves 24 programmes per channel and day, each at 300 bytes plus 8 per description word.
    out.reserve(std::size_t(channels) * std::size_t(days) * 24 * std::size_t(300 + 8 * descriptionWords));
    // Formats seconds since the epoch as the XMLTV "yyyyMMddHHmmss +0000" form, always in UTC.
    auto stamp = [](qint64 t) {
        const QDateTime d = QDateTime::fromSecsSinceEpoch(t, Qt::UTC);
        return d.toString(QStringLiteral("yyyyMMddHHmmss")).toStdString() + " +0000";
    };
    for (int c = 0; c < channels; ++c) {
        out += "  <channel id=\"Ch" + std::to_string(c) + ".tv\">\n    <display-name lang=\"en\">"
               + kCountries[c % 10] + ": " + rng.title(2) + " " + std::to_string(c)
               + " HD</display-name>\n    <icon src=\"http://logos.provider-example.tv/" + rng.hex(12)
               + ".png\" />\n  </channel>\n";
    }
    // Programme lengths in minutes. 60 appears three times, so a one-hour slot is the likeliest
    // draw, 3 in 8.
    static const int kMinutes[] = {20, 30, 45, 60, 60, 60, 90, 105};
    const qint64 end = firstDay + qint64(days) * 86400;
    for (int c = 0; c < channels; ++c) {
        const std::string channel = "Ch" + std::to_string(c) + ".tv";
        int episode = rng.below(20);
        for (qint64 t = firstDay; t < end;) {
            // The last programme is clipped at end, so each channel's schedule covers exactly
            // [firstDay, end) with no gaps or overlaps.
            const qint64 stop = std::min(end, t + 60LL * kMinutes[rng.below(8)]);
            out += "  <programme start=\"" + stamp(t) + "\" stop=\"" + stamp(stop) + "\" channel=\""
                   + channel + "\">\n    <title lang=\"en\">" + rng.title(3)
                   + "</title>\n    <sub-title lang=\"en\">" + rng.title(3)
                   + "</sub-title>\n    <desc lang=\"en\">" + rng.title(descriptionWords) + " &amp; " + rng.title(4)
                   + ".</desc>\n    <category lang=\"en\">" + rng.title(1)
                   + "</category>\n    <episode-num system=\"xmltv_ns\">" + std::to_string(rng.below(9))
                   + "." + std::to_string(episode++) + ".</episode-num>\n  </programme>\n";
            t = stop;
        }
    }
    out += "</tv>\n";
    return QByteArray::fromStdString(out);
}

// Adds up the UTF-8 sizes of the six texts. Each one is converted to a temporary UTF-8 copy just
// to be measured.
long long XtreamTexts::utf8Bytes() const
{
    long long n = 0;
    for (const QString *s : {&movieCategories, &seriesCategories, &channelCategories, &movies, &series, &channels})
        n += s->toUtf8().size();
    return n;
}

CatalogueMarks marks(int movies, int series, int channels, quint64 seed)
{
    Rng rng(seed);
    CatalogueMarks m;
    // Makes 500 draws for each list, with the same ranges the catalogue uses: movies from 500000,
    // series from 700000, channels from 100000.
    for (int i = 0; i < 500; ++i) {
        m.favoriteMovies.insert(QString::number(500000 + rng.below(movies)));
        m.watchedMovies.insert(QString::number(500000 + rng.below(movies)));
        // Entries look like "512345-0.47": a movie id, then "-0." and a number from 10 to 98.
        m.continueMovies.append(QStringLiteral("%1-0.%2").arg(500000 + rng.below(movies)).arg(10 + rng.below(89)));
        m.favoriteSeries.insert(QString::number(700000 + rng.below(series)));
        m.watchedSeries.insert(QString::number(700000 + rng.below(series)));
        m.favoriteChannels.insert(QString::number(100000 + rng.below(channels)));
        m.watchedChannels.insert(QString::number(100000 + rng.below(channels)));
        // M3U marks are positions.
        m.favoriteMovies.insert(QString::number(rng.below(200000)));
        // Positions are drawn below 200 000, the size of the benchmark playlist.
        m.watchedChannels.insert(QString::number(rng.below(200000)));
    }
    return m;
}

} // namespace benchdata
