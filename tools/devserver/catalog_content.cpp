// The demo catalogue's contents: the small fixed one the tests know by heart,
// and generated ones of any size.
#include "catalog.h"
#include "catalog_names.h"

#include <algorithm>

namespace catalog {

namespace {

// Title words for generated catalogues. title() draws one word from each list with the seeded
// generator, so a given seed always picks the same pairs.
const std::vector<const char *> kWordsA = {"Silent", "Golden", "Hidden", "Broken", "Crimson", "Last",
                                          "Electric", "Frozen", "Wild", "Northern", "Secret", "Lost"};
const std::vector<const char *> kWordsB = {"River", "Signal", "Horizon", "Empire", "Garden", "Code",
                                          "Harbour", "Voyage", "Kingdom", "Station", "Orbit", "Mirror"};

} // namespace

// ---------------------------------------------------------------------------
// Fixture

Catalog Catalog::fixture()
{
    Catalog c;
    // These logins are shared by the fixture and every generated catalogue. The two plain demo
    // logins keep expDate 0. unlimited carries -1 rather than 0. expired pairs status Expired with
    // a nonzero expDate.
    c.accounts = {
        {"demo", "demo", "Active", 0},
        {"test", "test", "Active", 0},
        {"unlimited", "unlimited", "Active", -1},
        {"expired", "expired", "Expired", 1700000000},
    };

    // Category 7 is the one sent with a numeric id. No channel below uses category 8, so the panel
    // lists one empty live category.
    c.liveCats = {{"1", "News", false},          {"2", "Sports", false},
                  {"3", "Entertainment", false}, {"4", "Kids", false},
                  {"5", "Chaînes françaises", false}, {"6", "XXX Adults", false},
                  {"7", "Music", true},          {"8", "Documentaries", false}};

    // Builds a channel with the fixture defaults and returns a pointer into c.channels, so the
    // calling line can override one field. Archive channels get three days, and icon, guide id and
    // added time follow from the id. For example, 1004 gives logo(1004 % 6 + 1) = logo3.png and
    // ch1004.vantiro.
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
    // Reserving ahead keeps the pointers ch returns valid: the vector cannot reallocate while it
    // holds 32 or fewer channels, and 21 are added.
    c.channels.reserve(32);
    ch(1001, "News 24 HD", "1", 0, 1);
    ch(1002, "World News", "1", 0, 1);
    ch(1003, "Business Today", "1", 0);
    ch(1004, "Sport 1 HD", "2", 1, 1);
    ch(1005, "Sport 2", "2", 1);
    ch(1006, "Football Live", "2", 1);
    // Extreme Sports is the one channel whose id is sent as text.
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
    // An empty icon marks a channel without a logo.
    ch(1017, "Rock Radio TV", "7", 5)->icon = "";
    ch(1018, "Adult Night", "6", 6);
    ch(1019, "XXX Premium", "6", 6);
    {
        // A dead channel: its stream answers 404, it has no guide and its added time is empty.
        Channel *x = ch(1020, "Offline Channel", "1", 0);
        x->offline = true;
        x->hasEpg = false;
        x->added = "";
    }
    // A channel with an empty name and no guide.
    ch(1021, "", "3", 2)->hasEpg = false;

    c.vodCats = {{"10", "Action", false},      {"11", "Comedy", false},
                 {"12", "Drama", false},       {"13", "Documentary", false},
                 {"14", "Films français", false}, {"15", "Adult Movies", false}};

    // Builds movies the same way as ch. Each fixture movie is a 40-second mp4 with the shared plot
    // and credits, and its release date comes from the id. For 5001, the year is 20(10 + 5001 %
    // 15) = 2016 and the month is 0(1 + 5001 % 9) = 07, giving 2016-07-15. Years stay within 2010
    // to 2024 and months within 01 to 09, so one leading 0 always makes two digits.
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
    // Reserved so the pointers mv returns stay valid for the 15 movies.
    c.movies.reserve(32);
    {
        Movie *m = mv(5001, "Big Buck Test (2023)", "10", 7.8, 550, "Action, Adventure");
        m->ext = "mkv"; // two audio tracks, three subtitle tracks
        m->plot = "The reference movie: two audio tracks (English, French) and three subtitle tracks.";
    }
    mv(5002, "Silent Harbour (2021)", "10", 6.4, 603, "Action, Thriller");
    mv(5003, "The Golden Signal (2019)", "10", 7, 27205, "Action, Sci-Fi");
    // Crimson Orbit carries neither a trailer nor a tmdb id.
    mv(5004, "Crimson Orbit (2024)", "10", 5.9, 0, "Action")->trailer = "";
    mv(5005, "Laugh Track (2018)", "11", 6.1, 13, "Comedy");
    // This movie's rating is sent as text rather than as a number.
    mv(5006, "The Wrong Station (2020)", "11", 6.8, 120, "Comedy")->ratingAsString = true;
    mv(5007, "Northern Garden (2017)", "12", 8.1, 680, "Drama");
    mv(5008, "Broken Mirror (2022)", "12", 0, 0, "Drama")->ext = ""; // no container_extension
    // The one movie whose id is sent as text.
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

    // Builds series the same way. Rating, five-point rating, release day and tmdb follow from the
    // id. For 2001 that is rating "7" (6 + 2001 % 4), rating5 3.5, release 2020-09-11 and tmdb
    // 3397, while season and episode counts come from the arguments.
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
    // Reserved so the pointers se returns stay valid for the six series.
    c.series.reserve(16);
    se(2001, "The Test Pattern", "20", 3, 4);
    // This series sends its episodes as a list of lists.
    se(2002, "Signal & Noise", "20", 2, 3)->episodesAsList = true;
    {
        // A null trailer and episodes without titles.
        Series *s = se(2003, "Little Squares", "22", 1, 5);
        s->trailerNull = true;
        s->untitledEpisodes = true;
    }
    // An empty seasons list beside existing episodes.
    se(2004, "Les Mires", "23", 2, 3)->seasonsEmpty = true;
    // Episode season numbers are sent as text.
    se(2005, "Colour Bars", "21", 1, 3)->seasonAsText = true;
    se(2006, "Adult Stories After Midnight", "24", 1, 2);

    // Called in both builders once every list is final, just before the catalogue is returned.
    c.index();
    return c;
}

// ---------------------------------------------------------------------------
// Generated catalogue (deterministic for a given size and seed)

Catalog Catalog::generated(int size, unsigned long long seed)
{
    // Negative counts ask the full overload for the defaults derived from size.
    return generated(size, seed, -1, -1, -1);
}

Catalog Catalog::generated(int size, unsigned long long seed, int channelCount, int movieCount,
                           int seriesTotal)
{
    Catalog c;
    // Generated catalogues reuse the fixture's logins, so the same credentials work against either
    // kind.
    c.accounts = fixture().accounts;
    // A size below 1 counts as 1. The defaults are size channels, size movies and size / 5 series
    // (at least one), so size 12 gives 12, 12 and 2. An explicit 0 keeps a list empty.
    size = std::max(size, 1);
    channelCount = channelCount < 0 ? size : channelCount;
    movieCount = movieCount < 0 ? size : movieCount;
    seriesTotal = seriesTotal < 0 ? std::max(1, size / 5) : seriesTotal;
    // Every random choice comes from one chain of mix() calls on the seed, so each field depends
    // on how many draws came before it. Adding or reordering a draw changes every later item for
    // the same seed.
    std::uint64_t state = seed;
    auto next = [&state] { state = mix(state); return state; };
    auto title = [&](long long n) {
        return std::string(kWordsA[next() % kWordsA.size()]) + " " + kWordsB[next() % kWordsB.size()]
            + " " + std::to_string(n);
    };

    // One category per 200 items, kept between 5 and 500 (200 for series): 1000 channels give 5
    // groups, 30000 give 150. The minimum of 5 also keeps the modulo picks below from dividing by
    // zero. Ids start at 100, 1000 and 5000, so the ranges 100–599, 1000–1499 and 5000–5199 never
    // meet.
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
        // Channel ids start at 100000, movie ids at 1000000 and series ids at 10000. Every channel
        // has a guide. A channel gets a three-day archive when its draw is a multiple of 4.
        x.streamId = 100000 + i;
        x.name = "Channel " + title(i);
        x.icon = logoName(i);
        x.categoryId = c.liveCats[next() % c.liveCats.size()].id;
        // Genres run 0 to 5 only, so generated channels never take the seventh title group of the
        // guide.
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
        // Release years are 1980 + draw % 45, so 1980 to 2024. One draw in five gives mkv, the
        // rating draw % 100 / 10 spans 0.0 to 9.9, and tmdb spans 1 to 900000.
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
        // Series 10000 season 1 episode 1 becomes episode id 10000101. Seasons run 1 to 3 and
        // episodes per season 2 to 6, which stays inside the digits episodeId gives each.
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
        // The five-point rating is fixed and not derived from the rating text.
        s.rating5 = 2.5;
        s.tmdb = static_cast<long long>(next() % 90000) + 1;
        c.series.push_back(std::move(s));
    }
    c.index();
    return c;
}

} // namespace catalog
