#include "catalog.h"

#include "json_writer.h"
#include "transport.h"

#include <algorithm>
#include <array>

namespace catalog {

namespace {

std::uint64_t mix(std::uint64_t x)
{
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

std::string idText(long long id) { return std::to_string(id); }

std::string localDateTime(std::time_t t, const char *pattern = "%Y-%m-%d %H:%M:%S")
{
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, pattern, &tm);
    return buf;
}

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

const std::vector<const char *> kDescriptions = {
    "A look at the stories of the day with reports from around the world.",
    "Highlights, interviews and analysis from the studio.",
    "Everything you need to know, presented live.",
    "An episode full of surprises — with a few accents: café, naïve, jalapeño.",
    "Guests, music and conversation in front of a studio audience.",
};

const std::vector<const char *> kWordsA = {"Silent", "Golden", "Hidden", "Broken", "Crimson", "Last",
                                          "Electric", "Frozen", "Wild", "Northern", "Secret", "Lost"};
const std::vector<const char *> kWordsB = {"River", "Signal", "Horizon", "Empire", "Garden", "Code",
                                          "Harbour", "Voyage", "Kingdom", "Station", "Orbit", "Mirror"};

constexpr int kPosters = 8;
constexpr int kLogos = 6;

std::string posterName(long long n) { return "poster" + std::to_string(n % kPosters + 1) + ".jpg"; }
std::string logoName(long long n) { return "logo" + std::to_string(n % kLogos + 1) + ".png"; }

} // namespace

// ---------------------------------------------------------------------------
// Fixture

Catalog Catalog::fixture()
{
    Catalog c;
    c.accounts = {
        {"demo", "demo", "Active", 0},
        {"test", "test", "Active", 0},
        {"unlimited", "unlimited", "Active", -1},
        {"expired", "expired", "Expired", 1700000000},
    };

    c.liveCats = {{"1", "News", false},          {"2", "Sports", false},
                  {"3", "Entertainment", false}, {"4", "Kids", false},
                  {"5", "Chaînes françaises", false}, {"6", "XXX Adults", false},
                  {"7", "Music", true},          {"8", "Documentaries", false}};

    auto ch = [&](long long id, std::string name, std::string cat, int genre, int archive = 0) {
        Channel x;
        x.streamId = id;
        x.name = std::move(name);
        x.icon = logoName(id);
        x.categoryId = std::move(cat);
        x.genre = genre;
        x.tvArchive = archive;
        x.archiveDays = archive ? 3 : 0;
        x.epgChannelId = "ch" + idText(id) + ".vantiro";
        x.added = idText(1700000000 + id * 3600);
        c.channels.push_back(x);
        return &c.channels.back();
    };
    c.channels.reserve(32);
    ch(1001, "News 24 HD", "1", 0, 1);
    ch(1002, "World News", "1", 0, 1);
    ch(1003, "Business Today", "1", 0);
    ch(1004, "Sport 1 HD", "2", 1, 1);
    ch(1005, "Sport 2", "2", 1);
    ch(1006, "Football Live", "2", 1);
    ch(1007, "Extreme Sports", "2", 1)->idAsString = true;
    ch(1008, "Cinema One", "3", 2);
    ch(1009, "Series Plus", "3", 2);
    ch(1010, "Comedy=Central HD", "3", 2);
    ch(1011, "Kids Fun", "4", 3);
    ch(1012, "Cartoon Time", "4", 3);
    ch(1013, "TF Info", "5", 4);
    ch(1014, "Télé Matin", "5", 4, 1);
    ch(1015, "Canal Découverte", "5", 4);
    ch(1016, "Music Hits", "7", 5);
    ch(1017, "Rock Radio TV", "7", 5)->icon = "";
    ch(1018, "Adult Night", "6", 6);
    ch(1019, "XXX Premium", "6", 6);
    {
        Channel *x = ch(1020, "Offline Channel", "1", 0);
        x->offline = true;
        x->hasEpg = false;
        x->added = "";
    }
    ch(1021, "", "3", 2)->hasEpg = false;

    c.vodCats = {{"10", "Action", false},      {"11", "Comedy", false},
                 {"12", "Drama", false},       {"13", "Documentary", false},
                 {"14", "Films français", false}, {"15", "Adult Movies", false}};

    auto mv = [&](long long id, std::string name, std::string cat, double rating, long long tmdb,
                  std::string genre) {
        Movie m;
        m.streamId = id;
        m.name = std::move(name);
        m.icon = posterName(id);
        m.categoryId = std::move(cat);
        m.ext = "mp4";
        m.rating = rating;
        m.tmdb = tmdb;
        m.genre = std::move(genre);
        m.added = idText(1700000000 + id * 60);
        m.plot = "A test pattern finds its purpose in a world of moving pictures.";
        m.cast = "Ava Lindqvist, Marco Bellini, Sofia Ortega";
        m.director = "Jonas Weber";
        m.releaseDate = "20" + std::to_string(10 + id % 15) + "-0" + std::to_string(1 + id % 9) + "-15";
        m.durationSecs = 40;
        m.trailer = "dQw4w9WgXcQ";
        c.movies.push_back(m);
        return &c.movies.back();
    };
    c.movies.reserve(32);
    {
        Movie *m = mv(5001, "Big Buck Test (2023)", "10", 7.8, 550, "Action, Adventure");
        m->ext = "mkv"; // two audio tracks, three subtitle tracks
        m->plot = "The reference movie: two audio tracks (English, French) and three subtitle tracks.";
    }
    mv(5002, "Silent Harbour (2021)", "10", 6.4, 603, "Action, Thriller");
    mv(5003, "The Golden Signal (2019)", "10", 7, 27205, "Action, Sci-Fi");
    mv(5004, "Crimson Orbit (2024)", "10", 5.9, 0, "Action")->trailer = "";
    mv(5005, "Laugh Track (2018)", "11", 6.1, 13, "Comedy");
    mv(5006, "The Wrong Station (2020)", "11", 6.8, 120, "Comedy")->ratingAsString = true;
    mv(5007, "Northern Garden (2017)", "12", 8.1, 680, "Drama");
    mv(5008, "Broken Mirror (2022)", "12", 0, 0, "Drama")->ext = ""; // no container_extension
    mv(5009, "Frozen Voyage (2016)", "13", 7.2, 155, "Documentary")->idAsString = true;
    mv(5010, "Wild Kingdom (2015)", "13", 6.9, 0, "Documentary");
    mv(5011, "Amélie à Paris (2001)", "14", 7.6, 194, "Comédie, Romance");
    mv(5012, "Le Dernier Métro (1980)", "14", 7.4, 1539, "Drame");
    mv(5013, "Électrique (2023)", "14", 6.3, 0, "Drame");
    mv(5014, "Adult Movie Night (2020)", "15", 5.0, 0, "Adult");
    mv(5015, "XXX After Dark (2019)", "15", 4.5, 0, "Adult");

    c.seriesCats = {{"20", "Drama Series", false}, {"21", "Comedy Series", false},
                    {"22", "Kids Series", false},  {"23", "Séries françaises", false},
                    {"24", "Adult Series", false}};

    auto se = [&](long long id, std::string name, std::string cat, int seasons, int eps) {
        Series s;
        s.seriesId = id;
        s.name = std::move(name);
        s.cover = posterName(id);
        s.categoryId = std::move(cat);
        s.seasons = seasons;
        s.episodesPerSeason = eps;
        s.plot = "Every episode is a few seconds of colour bars and a tone. Critics loved it.";
        s.cast = "Ava Lindqvist, Marco Bellini";
        s.director = "Jonas Weber";
        s.genre = "Drama";
        s.releaseDate = "2020-09-1" + std::to_string(id % 10);
        s.lastModified = idText(1710000000 + id * 100);
        s.trailer = "aqz-KE-bpKQ";
        s.rating = std::to_string(6 + id % 4);
        s.rating5 = (6 + id % 4) / 2.0;
        s.tmdb = 1396 + id;
        c.series.push_back(s);
        return &c.series.back();
    };
    c.series.reserve(16);
    se(2001, "The Test Pattern", "20", 3, 4);
    se(2002, "Signal & Noise", "20", 2, 3)->episodesAsList = true;
    {
        Series *s = se(2003, "Little Squares", "22", 1, 5);
        s->trailerNull = true;
        s->untitledEpisodes = true;
    }
    se(2004, "Les Mires", "23", 2, 3)->seasonsEmpty = true;
    se(2005, "Colour Bars", "21", 1, 3)->seasonAsText = true;
    se(2006, "Adult Stories After Midnight", "24", 1, 2);

    c.index();
    return c;
}

// ---------------------------------------------------------------------------
// Generated catalogue (deterministic for a given size and seed)

Catalog Catalog::generated(int size, unsigned long long seed)
{
    return generated(size, seed, -1, -1, -1);
}

Catalog Catalog::generated(int size, unsigned long long seed, int channelCount, int movieCount,
                           int seriesTotal)
{
    Catalog c;
    c.accounts = fixture().accounts;
    size = std::max(size, 1);
    channelCount = channelCount < 0 ? size : channelCount;
    movieCount = movieCount < 0 ? size : movieCount;
    seriesTotal = seriesTotal < 0 ? std::max(1, size / 5) : seriesTotal;
    std::uint64_t state = seed;
    auto next = [&state] { state = mix(state); return state; };
    auto title = [&](long long n) {
        return std::string(kWordsA[next() % kWordsA.size()]) + " " + kWordsB[next() % kWordsB.size()]
            + " " + std::to_string(n);
    };

    const int liveCatCount = std::clamp(channelCount / 200, 5, 500);
    const int vodCatCount = std::clamp(movieCount / 200, 5, 500);
    const int seriesCatCount = std::clamp(seriesTotal / 200, 5, 200);
    for (int i = 0; i < liveCatCount; ++i)
        c.liveCats.push_back({idText(100 + i), "Live Group " + std::to_string(i + 1), false});
    for (int i = 0; i < vodCatCount; ++i)
        c.vodCats.push_back({idText(1000 + i), "Movies Group " + std::to_string(i + 1), false});
    for (int i = 0; i < seriesCatCount; ++i)
        c.seriesCats.push_back({idText(5000 + i), "Series Group " + std::to_string(i + 1), false});

    c.channels.reserve(channelCount);
    for (int i = 0; i < channelCount; ++i) {
        Channel x;
        x.streamId = 100000 + i;
        x.name = "Channel " + title(i);
        x.icon = logoName(i);
        x.categoryId = c.liveCats[next() % c.liveCats.size()].id;
        x.genre = static_cast<int>(next() % 6);
        x.tvArchive = next() % 4 == 0 ? 1 : 0;
        x.archiveDays = x.tvArchive ? 3 : 0;
        x.epgChannelId = "gen" + std::to_string(i);
        x.added = idText(1600000000 + i);
        c.channels.push_back(std::move(x));
    }
    c.movies.reserve(movieCount);
    for (int i = 0; i < movieCount; ++i) {
        Movie m;
        m.streamId = 1000000 + i;
        m.name = title(i) + " (" + std::to_string(1980 + next() % 45) + ")";
        m.icon = posterName(i);
        m.categoryId = c.vodCats[next() % c.vodCats.size()].id;
        m.ext = next() % 5 == 0 ? "mkv" : "mp4";
        m.rating = static_cast<double>(next() % 100) / 10.0;
        m.tmdb = static_cast<long long>(next() % 900000) + 1;
        m.added = idText(1600000000 + i);
        m.plot = kDescriptions[next() % kDescriptions.size()];
        m.genre = "Drama";
        m.cast = "Ava Lindqvist, Marco Bellini";
        m.director = "Jonas Weber";
        m.releaseDate = "2020-01-01";
        m.durationSecs = 40;
        c.movies.push_back(std::move(m));
    }
    const int seriesCount = seriesTotal;
    c.series.reserve(seriesCount);
    for (int i = 0; i < seriesCount; ++i) {
        Series s;
        s.seriesId = 10000 + i;
        s.name = title(i);
        s.cover = posterName(i);
        s.categoryId = c.seriesCats[next() % c.seriesCats.size()].id;
        s.seasons = static_cast<int>(next() % 3) + 1;
        s.episodesPerSeason = static_cast<int>(next() % 5) + 2;
        s.plot = kDescriptions[next() % kDescriptions.size()];
        s.genre = "Drama";
        s.cast = "Ava Lindqvist";
        s.director = "Jonas Weber";
        s.releaseDate = "2019-05-05";
        s.lastModified = idText(1600000000 + i);
        s.rating = std::to_string(next() % 10);
        s.rating5 = 2.5;
        s.tmdb = static_cast<long long>(next() % 90000) + 1;
        c.series.push_back(std::move(s));
    }
    c.index();
    return c;
}

void Catalog::index()
{
    for (size_t i = 0; i < channels.size(); ++i)
        m_channelById[idText(channels[i].streamId)] = i;
    for (size_t i = 0; i < movies.size(); ++i)
        m_movieById[idText(movies[i].streamId)] = i;
    for (size_t i = 0; i < series.size(); ++i)
        m_seriesById[idText(series[i].seriesId)] = i;
    const long long now = static_cast<long long>(std::time(nullptr));
    for (Account &a : accounts) {
        if (a.expDate == 0)
            a.expDate = now + 365LL * 86400; // one year from the start
        else if (a.expDate < 0)
            a.expDate = 0; // no expiry: sent as null
    }
}

const Account *Catalog::account(const std::string &user, const std::string &pass) const
{
    for (const Account &a : accounts)
        if (a.username == user && a.password == pass)
            return &a;
    return nullptr;
}

std::string Catalog::image(const std::string &name) const
{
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
        if (c.idAsNumber)
            w.key("category_id").raw(c.id);
        else
            w.kv("category_id", c.id);
        w.kv("category_name", c.name).kv("parent_id", 0).endObject();
    }
    w.endArray();
    return out;
}

void Catalog::renderChannel(std::string &out, const Channel &c, int num) const
{
    JsonWriter w(out);
    w.beginObject().kv("num", num).kv("name", c.name).kv("stream_type", "live");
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
    w.key("category_ids").beginArray().num(std::stoll(c.categoryId)).endArray();
    w.kv("thumbnail", "").endObject();
}

void Catalog::renderMovie(std::string &out, const Movie &m, int num) const
{
    JsonWriter w(out);
    w.beginObject().kv("num", num).kv("name", m.name).kv("title", m.name).kv("year",
        m.releaseDate.substr(0, 4)).kv("stream_type", "movie");
    if (m.idAsString)
        w.kv("stream_id", idText(m.streamId));
    else
        w.kv("stream_id", m.streamId);
    w.kv("stream_icon", image(m.icon));
    if (m.ratingAsString) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%.1f", m.rating);
        w.kv("rating", buf);
    } else {
        w.kv("rating", m.rating);
    }
    w.kv("rating_5based", m.rating / 2).kv("added", m.added).kv("category_id", m.categoryId);
    w.key("category_ids").beginArray().num(std::stoll(m.categoryId)).endArray();
    if (!m.ext.empty())
        w.kv("container_extension", m.ext);
    w.kv("custom_sid", "").kv("direct_source", "");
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
    if (s.trailerNull)
        w.kvNull("youtube_trailer");
    else
        w.kv("youtube_trailer", s.trailer);
    w.kv("episode_run_time", "1").kv("category_id", s.categoryId);
    w.key("category_ids").beginArray().num(std::stoll(s.categoryId)).endArray();
}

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
    std::string out = "[";
    out.reserve(categoryId.empty() ? items.size() * bytesPerItem : 4096);
    int num = 0;
    for (const Item &item : items) {
        ++num;
        if (!categoryId.empty() && item.categoryId != categoryId)
            continue;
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

const Series *Catalog::seriesOfEpisode(const std::string &episodeId, int *season, int *episode) const
{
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
    if (sn < 1 || sn > s.seasons || en < 1 || en > s.episodesPerSeason)
        return nullptr;
    if (season)
        *season = sn;
    if (episode)
        *episode = en;
    return &s;
}

std::string Catalog::vodInfo(const std::string &id) const
{
    const Movie *m = movie(id);
    if (!m)
        return R"({"info":[],"movie_data":[]})";
    std::string out;
    JsonWriter w(out);
    const std::string year = m->releaseDate.substr(0, 4);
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
    w.kv("container_extension", m->ext.empty() ? "mp4" : m->ext).kv("custom_sid", "").kv("direct_source", "");
    w.endObject().endObject();
    return out;
}

std::string Catalog::seriesInfo(const std::string &id) const
{
    auto it = m_seriesById.find(id);
    if (it == m_seriesById.end())
        return R"({"seasons":[],"info":[],"episodes":[]})";
    const Series &s = series[it->second];
    std::string out;
    JsonWriter w(out);
    w.beginObject().key("seasons").beginArray();
    if (!s.seasonsEmpty) {
        for (int n = 1; n <= s.seasons; ++n) {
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
            w.kv("title", s.untitledEpisodes ? std::string() : s.name + " - " + code + " - Episode "
                     + std::to_string(e));
            w.kv("container_extension", "mp4");
            w.key("info").beginObject();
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
            w.kv("custom_sid", "").kv("added", idText(1710000000 + epId % 100000));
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

std::string Catalog::epg(const std::string &streamId, std::time_t now, int limit) const
{
    const Channel *c = channel(streamId);
    if (!c || !c->hasEpg)
        return R"({"epg_listings":[]})";
    std::string out;
    JsonWriter w(out);
    w.beginObject().key("epg_listings").beginArray();
    int written = 0;
    programmes(*c, now, [&](const Programme &p) {
        const std::time_t start = p.start, stop = p.stop;
        if (limit > 0 && (stop <= now || written >= limit))
            return;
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
    static constexpr std::array<int, 6> kLengths = {30, 45, 60, 60, 90, 120};
    const auto &titles = kProgrammes[static_cast<size_t>(c.genre) % kProgrammes.size()];
    for (int day = -2; day <= 1; ++day) {
        const std::time_t dayStart = localMidnight(now, day);
        const std::time_t dayEnd = localMidnight(now, day + 1);
        std::time_t t = dayStart;
        for (int i = 0; t < dayEnd; ++i) {
            const std::uint64_t h = mix(static_cast<std::uint64_t>(c.streamId) * 1000003ULL
                                        ^ static_cast<std::uint64_t>(dayStart) ^ (static_cast<std::uint64_t>(i) << 40));
            Programme p;
            p.start = t;
            p.stop = std::min<std::time_t>(t + kLengths[h % kLengths.size()] * 60, dayEnd);
            t = p.stop;
            p.archived = c.tvArchive && p.stop <= now && p.start >= now - c.archiveDays * 86400LL;
            p.title = titles[(h >> 8) % titles.size()];
            p.description = kDescriptions[(h >> 16) % kDescriptions.size()];
            visit(p);
        }
    }
}

// ---------------------------------------------------------------------------
// M3U

std::string Catalog::m3u(const std::string &user, const std::string &pass, const std::string &liveExt,
                         bool panel) const
{
    std::unordered_map<std::string, const std::string *> liveNames, vodNames, seriesNames;
    for (const Category &c : liveCats)
        liveNames[c.id] = &c.name;
    for (const Category &c : vodCats)
        vodNames[c.id] = &c.name;
    for (const Category &c : seriesCats)
        seriesNames[c.id] = &c.name;
    auto group = [](const auto &names, const std::string &id) {
        auto it = names.find(id);
        return it == names.end() ? std::string() : *it->second;
    };
    const std::string creds = user + "/" + pass + "/";
    std::string out = "#EXTM3U\n";
    out.reserve(64 + (channels.size() + movies.size() + series.size() * 8) * 220);
    // Attribute values cannot hold a double quote; a single one stands in.
    auto attr = [&out](const std::string &v) {
        size_t plain = 0;
        for (size_t i = 0; i < v.size(); ++i) {
            if (v[i] != '"')
                continue;
            out.append(v, plain, i - plain);
            out += '\'';
            plain = i + 1;
        }
        out.append(v, plain, std::string::npos);
    };
    auto entry = [&](const std::string &tvgId, const std::string &name, const std::string &logo,
                     const std::string &groupTitle, const std::string &url) {
        out += "#EXTINF:-1 tvg-id=\"";
        attr(tvgId);
        out += "\" tvg-name=\"";
        attr(name);
        out += "\" tvg-logo=\"";
        attr(logo);
        out += "\" group-title=\"";
        attr(groupTitle);
        out += "\",";
        out += name;
        out += '\n';
        out += url;
        out += '\n';
    };
    for (const Channel &c : channels) {
        const std::string url = panel ? m_baseUrl + "/live/" + creds + idText(c.streamId) + "." + liveExt
                                      : m_baseUrl + "/plain/live/" + idText(c.streamId) + "." + liveExt;
        entry(c.epgChannelId, c.name, image(c.icon), group(liveNames, c.categoryId), url);
    }
    for (const Movie &m : movies) {
        const std::string ext = m.ext.empty() ? "mp4" : m.ext;
        const std::string url = panel ? m_baseUrl + "/movie/" + creds + idText(m.streamId) + "." + ext
                                      : m_baseUrl + "/plain/movies/" + idText(m.streamId) + "." + ext;
        entry("", m.name, image(m.icon), group(vodNames, m.categoryId), url);
    }
    for (const Series &s : series) {
        for (int n = 1; n <= s.seasons; ++n) {
            for (int e = 1; e <= s.episodesPerSeason; ++e) {
                char code[16];
                std::snprintf(code, sizeof code, " S%02d E%02d", n, e);
                const std::string id = idText(episodeId(s.seriesId, n, e));
                const std::string url = panel ? m_baseUrl + "/series/" + creds + id + ".mp4"
                                              : m_baseUrl + "/plain/series/" + id + ".mp4";
                entry("", s.name + code, image(s.cover), group(seriesNames, s.categoryId), url);
            }
        }
    }
    return out;
}

} // namespace catalog
