/*
 * Serves a fixed catalog of live channels, movies, series and accounts as JSON text for a
 * development server. index() fills the id-to-position maps and normalises account expiry, so it
 * must run before any lookup by id. prepare() stores the base URL that image() prefixes to every
 * picture name, then renders the category lists and the full stream lists once. The list methods
 * return those cached texts when no category is asked for. All JSON is built by a JsonWriter that
 * appends to a caller's string, and detail methods reuse the same per-field helpers as the lists.
 */
#include "catalog.h"
#include "catalog_names.h"

#include "json_writer.h"
#include "transport.h"

#include <algorithm>
#include <cstdio>

namespace catalog {

// The maps store positions in the vectors, so they stay valid only while the vectors are not
// changed afterwards; with duplicate ids the later item overwrites the earlier one and wins.
void Catalog::index()
{
    for (size_t i = 0; i < channels.size(); ++i)
        m_channelById[idText(channels[i].streamId)] = i;
    for (size_t i = 0; i < movies.size(); ++i)
        m_movieById[idText(movies[i].streamId)] = i;
    for (size_t i = 0; i < series.size(); ++i)
        m_seriesById[idText(series[i].seriesId)] = i;
    const long long now = static_cast<long long>(std::time(nullptr));
    // An expiry of 0 becomes one year after start-up (now + 31,536,000 seconds), and a negative
    // expiry becomes 0.
    for (Account &a : accounts) {
        if (a.expDate == 0)
            a.expDate = now + 365LL * 86400; // one year from the start
        else if (a.expDate < 0)
            a.expDate = 0; // no expiry: sent as null
    }
}

const Account *Catalog::account(const std::string &user, const std::string &pass) const
{
    // Linear search that returns the first account whose name and password both match, or nullptr.
    for (const Account &a : accounts)
        if (a.username == user && a.password == pass)
            return &a;
    return nullptr;
}

std::string Catalog::image(const std::string &name) const
{
    // An empty name yields an empty string rather than a bare images folder URL.
    return name.empty() ? std::string() : m_baseUrl + "/images/" + name;
}

// ---------------------------------------------------------------------------
// Rendering

std::string Catalog::renderCategories(const std::vector<Category> &cats) const
{
    std::string out;
    JsonWriter w(out);
    w.beginArray();
    for (const Category &c : cats) {
        w.beginObject();
        // With idAsNumber the id text is written raw, so it appears unquoted as a number;
        // otherwise it is a quoted string.
        if (c.idAsNumber)
            w.key("category_id").raw(c.id);
        else
            w.kv("category_id", c.id);
        // parent_id is always 0, so every category is top level.
        w.kv("category_name", c.name).kv("parent_id", 0).endObject();
    }
    w.endArray();
    return out;
}

void Catalog::renderChannel(std::string &out, const Channel &c, int num) const
{
    JsonWriter w(out);
    w.beginObject().kv("num", num).kv("name", c.name).kv("stream_type", "live");
    // The same numeric id is sent either quoted or as a number, depending on the item's flag.
    if (c.idAsString)
        w.kv("stream_id", idText(c.streamId));
    else
        w.kv("stream_id", c.streamId);
    w.kv("stream_icon", image(c.icon))
        .kv("epg_channel_id", c.epgChannelId)
        .kv("added", c.added)
        .kv("custom_sid", "")
        .kv("tv_archive", c.tvArchive)
        .kv("direct_source", "")
        .kv("tv_archive_duration", c.archiveDays)
        .kv("category_id", c.categoryId);
    // std::stoll needs categoryId to start with digits and throws std::invalid_argument otherwise;
    // the same holds for movies and series.
    w.key("category_ids").beginArray().num(std::stoll(c.categoryId)).endArray();
    w.kv("thumbnail", "").endObject();
}

void Catalog::renderMovie(std::string &out, const Movie &m, int num) const
{
    JsonWriter w(out);
    // year is the first four characters of releaseDate, or the whole string if it is shorter.
    w.beginObject().kv("num", num).kv("name", m.name).kv("title", m.name).kv("year",
        m.releaseDate.substr(0, 4)).kv("stream_type", "movie");
    if (m.idAsString)
        w.kv("stream_id", idText(m.streamId));
    else
        w.kv("stream_id", m.streamId);
    w.kv("stream_icon", image(m.icon));
    // With ratingAsString the rating is text with one decimal, so 7 becomes "7.0".
    if (m.ratingAsString) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%.1f", m.rating);
        w.kv("rating", buf);
    } else {
        w.kv("rating", m.rating);
    }
    // rating_5based halves the rating, e.g. 8 gives 4.
    w.kv("rating_5based", m.rating / 2).kv("added", m.added).kv("category_id", m.categoryId);
    w.key("category_ids").beginArray().num(std::stoll(m.categoryId)).endArray();
    // container_extension is left out when empty, while vodInfo falls back to "mp4".
    if (!m.ext.empty())
        w.kv("container_extension", m.ext);
    w.kv("custom_sid", "").kv("direct_source", "");
    // tmdb is sent as text and only when non-zero.
    if (m.tmdb)
        w.kv("tmdb", idText(m.tmdb));
    w.kv("trailer", m.trailer);
    w.endObject();
}

void Catalog::renderSeries(std::string &out, const Series &s, int num) const
{
    JsonWriter w(out);
    w.beginObject()
        .kv("num", num)
        .kv("stream_type", "series")
        .kv("series_id", s.seriesId);
    writeSeriesFields(w, s);
    if (s.tmdb)
        w.kv("tmdb", idText(s.tmdb));
    w.endObject();
}

// The fields a series shares between the list and its details.
void Catalog::writeSeriesFields(JsonWriter &w, const Series &s) const
{
    // The list entry and the details both call this, so they report the same values; the backdrop
    // reuses the cover image.
    w.kv("name", s.name)
        .kv("title", s.name)
        .kv("year", s.releaseDate.substr(0, 4))
        .kv("cover", image(s.cover))
        .kv("plot", s.plot)
        .kv("cast", s.cast)
        .kv("director", s.director)
        .kv("genre", s.genre)
        .kv("release_date", s.releaseDate)
        .kv("releaseDate", s.releaseDate)
        .kv("last_modified", s.lastModified)
        .kv("rating", s.rating)
        .kv("rating_5based", s.rating5);
    w.key("backdrop_path").beginArray().str(image(s.cover)).endArray();
    // trailerNull writes a JSON null instead of a string.
    if (s.trailerNull)
        w.kvNull("youtube_trailer");
    else
        w.kv("youtube_trailer", s.trailer);
    w.kv("episode_run_time", "1").kv("category_id", s.categoryId);
    w.key("category_ids").beginArray().num(std::stoll(s.categoryId)).endArray();
}

// The base URL is set first because every render below calls image().
void Catalog::prepare(const std::string &baseUrl)
{
    m_baseUrl = baseUrl;
    m_liveCategoriesJson = renderCategories(liveCats);
    m_vodCategoriesJson = renderCategories(vodCats);
    m_seriesCategoriesJson = renderCategories(seriesCats);
    m_liveStreamsJson = liveStreams({});
    m_vodStreamsJson = vodStreams({});
    m_seriesJson = seriesList({});
}

namespace {
// One JSON list of the items of a category (all items for an empty id); `num`
// counts every item, as a panel numbers its whole list.
template <typename Item, typename Render>
std::string renderList(const std::vector<Item> &items, const std::string &categoryId,
                       size_t bytesPerItem, Render render)
{
    // The reserve is an estimate: per-item size for a full list, a fixed 4096 bytes for a filtered
    // one.
    std::string out = "[";
    out.reserve(categoryId.empty() ? items.size() * bytesPerItem : 4096);
    int num = 0;
    for (const Item &item : items) {
        // num is counted before the filter, so filtered items keep their place in the whole list;
        // items in categories A, B, A filtered by A get nums 1 and 3.
        ++num;
        if (!categoryId.empty() && item.categoryId != categoryId)
            continue;
        // Anything beyond the opening bracket means an item was already written, so a comma goes
        // before every item but the first.
        if (out.size() > 1)
            out += ',';
        render(out, item, num);
    }
    out += ']';
    return out;
}
} // namespace

std::string Catalog::liveStreams(const std::string &categoryId) const
{
    // Only the full list is cached; each category request renders afresh.
    if (categoryId.empty() && !m_liveStreamsJson.empty())
        return m_liveStreamsJson;
    return renderList(channels, categoryId, 420, [this](std::string &out, const Channel &item, int num) {
        renderChannel(out, item, num);
    });
}

std::string Catalog::vodStreams(const std::string &categoryId) const
{
    if (categoryId.empty() && !m_vodStreamsJson.empty())
        return m_vodStreamsJson;
    return renderList(movies, categoryId, 450, [this](std::string &out, const Movie &item, int num) {
        renderMovie(out, item, num);
    });
}

std::string Catalog::seriesList(const std::string &categoryId) const
{
    if (categoryId.empty() && !m_seriesJson.empty())
        return m_seriesJson;
    return renderList(series, categoryId, 800, [this](std::string &out, const Series &item, int num) {
        renderSeries(out, item, num);
    });
}

const Channel *Catalog::channel(const std::string &id) const
{
    auto it = m_channelById.find(id);
    return it == m_channelById.end() ? nullptr : &channels[it->second];
}

const Movie *Catalog::movie(const std::string &id) const
{
    auto it = m_movieById.find(id);
    return it == m_movieById.end() ? nullptr : &movies[it->second];
}

// Episode ids read as seriesId * 1000 + season * 100 + episode, so "4207" gives series 4, season
// 2, episode 7.
const Series *Catalog::seriesOfEpisode(const std::string &episodeId, int *season, int *episode) const
{
    // Only ASCII digits are accepted, so there is no sign, and at most 15 digits keeps std::stoll
    // in range.
    if (episodeId.empty() || episodeId.size() > 15
        || !std::all_of(episodeId.begin(), episodeId.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
        return nullptr;
    const long long id = std::stoll(episodeId);
    auto it = m_seriesById.find(idText(id / 1000));
    if (it == m_seriesById.end())
        return nullptr;
    const Series &s = series[it->second];
    const int sn = static_cast<int>((id % 1000) / 100);
    const int en = static_cast<int>(id % 100);
    // The layout allows seasons 0 to 9 and episodes 0 to 99; anything outside 1..seasons or
    // 1..episodesPerSeason of this series is rejected.
    if (sn < 1 || sn > s.seasons || en < 1 || en > s.episodesPerSeason)
        return nullptr;
    // Either out-pointer may be null when the caller only wants the series.
    if (season)
        *season = sn;
    if (episode)
        *episode = en;
    return &s;
}

std::string Catalog::vodInfo(const std::string &id) const
{
    const Movie *m = movie(id);
    // An unknown id still gets a well-formed reply with empty arrays.
    if (!m)
        return R"({"info":[],"movie_data":[]})";
    std::string out;
    JsonWriter w(out);
    const std::string year = m->releaseDate.substr(0, 4);
    // Seconds become hours, minutes and seconds, e.g. 5400 gives "01:30:00" and an
    // episode_run_time of 90 minutes.
    char duration[16];
    std::snprintf(duration, sizeof duration, "%02d:%02d:%02d", m->durationSecs / 3600,
                  m->durationSecs / 60 % 60, m->durationSecs % 60);
    w.beginObject().key("info").beginObject();
    if (m->tmdb)
        w.kv("tmdb_id", m->tmdb);
    w.kv("name", m->name)
        .kv("o_name", m->name)
        .kv("cover_big", image(m->icon))
        .kv("movie_image", image(m->icon))
        .kv("release_date", m->releaseDate)
        .kv("releasedate", m->releaseDate)
        .kv("episode_run_time", m->durationSecs / 60)
        .kv("youtube_trailer", m->trailer)
        .kv("director", m->director)
        .kv("actors", m->cast)
        .kv("cast", m->cast)
        .kv("description", m->plot)
        .kv("plot", m->plot)
        .kv("age", "")
        .kv("country", "")
        .kv("genre", m->genre);
    w.key("backdrop_path").beginArray().str(image(m->icon)).endArray();
    w.kv("duration_secs", m->durationSecs).kv("duration", duration).kv("bitrate", 900).kv("rating",
        m->rating);
    w.endObject();
    w.key("movie_data").beginObject();
    if (m->idAsString)
        w.kv("stream_id", idText(m->streamId));
    else
        w.kv("stream_id", m->streamId);
    w.kv("name", m->name).kv("title", m->name).kv("year", year).kv("added", m->added).kv("category_id",
        m->categoryId);
    w.key("category_ids").beginArray().num(std::stoll(m->categoryId)).endArray();
    // An empty extension is reported as "mp4" here.
    w.kv("container_extension", m->ext.empty() ? "mp4" : m->ext).kv("custom_sid", "").kv("direct_source", "");
    w.endObject().endObject();
    return out;
}

std::string Catalog::seriesInfo(const std::string &id) const
{
    // The id must match the map key text exactly, as made by idText.
    auto it = m_seriesById.find(id);
    if (it == m_seriesById.end())
        return R"({"seasons":[],"info":[],"episodes":[]})";
    const Series &s = series[it->second];
    std::string out;
    JsonWriter w(out);
    w.beginObject().key("seasons").beginArray();
    // seasonsEmpty only empties the season list; the episodes below are still written for every
    // season.
    if (!s.seasonsEmpty) {
        for (int n = 1; n <= s.seasons; ++n) {
            // A season id is seriesId * 10 + n, so series 42 season 3 gives 423, and its cover
            // uses posterName(seriesId + n).
            w.beginObject()
                .kv("air_date", s.releaseDate)
                .kv("episode_count", s.episodesPerSeason)
                .kv("id", s.seriesId * 10 + n)
                .kv("name", "Season " + std::to_string(n))
                .kv("overview", "")
                .kv("season_number", n)
                .kv("vote_average", 0)
                .kv("cover", image(posterName(s.seriesId + n)))
                .kv("cover_big", image(posterName(s.seriesId + n)))
                .endObject();
        }
    }
    w.endArray();
    w.key("info").beginObject()
        .kv("description", s.plot)
        .kv("releasedate", s.releaseDate);
    writeSeriesFields(w, s);
    w.endObject();

    w.key("episodes");
    // Episodes come either as an array of per-season arrays or as an object keyed by season number
    // text ("1", "2", ...).
    if (s.episodesAsList)
        w.beginArray();
    else
        w.beginObject();
    for (int n = 1; n <= s.seasons; ++n) {
        if (s.episodesAsList)
            w.beginArray();
        else
            w.key(std::to_string(n)).beginArray();
        for (int e = 1; e <= s.episodesPerSeason; ++e) {
            const long long epId = episodeId(s.seriesId, n, e);
            char code[16];
            std::snprintf(code, sizeof code, "S%02dE%02d", n, e);
            w.beginObject().kv("id", idText(epId)).kv("episode_num", e);
            // untitledEpisodes sends an empty title; otherwise a title reads like "Name - S02E07 -
            // Episode 7".
            w.kv("title", s.untitledEpisodes ? std::string() : s.name + " - " + code + " - Episode "
                     + std::to_string(e));
            w.kv("container_extension", "mp4");
            w.key("info").beginObject();
            // An episode's tmdb_id is the series tmdb * 100 + e.
            if (s.tmdb)
                w.kv("tmdb_id", s.tmdb * 100 + e);
            w.kv("release_date", s.releaseDate)
                .kv("plot", "Episode " + std::to_string(e) + " of season " + std::to_string(n) + ".")
                .kv("overview", "Episode " + std::to_string(e) + " of season " + std::to_string(n) + ".")
                .kv("duration_secs", 12)
                .kv("duration", "00:00:12")
                .kv("movie_image", image(posterName(epId)))
                .kv("bitrate", 700)
                .kv("rating", 7)
                .kv("season", n)
                .kv("cover_big", image(posterName(epId)))
                .endObject();
            w.key("subtitles").beginArray().endArray();
            // added is derived from the last five digits of the episode id, so episodes get
            // different values.
            w.kv("custom_sid", "").kv("added", idText(1710000000 + epId % 100000));
            // seasonAsText sends the season as a quoted string instead of a number.
            if (s.seasonAsText)
                w.kv("season", std::to_string(n));
            else
                w.kv("season", n);
            w.kv("direct_source", "").endObject();
        }
        w.endArray();
    }
    if (s.episodesAsList)
        w.endArray();
    else
        w.endObject();
    w.endObject();
    return out;
}

} // namespace catalog
