#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class JsonWriter;

// The catalogue served by the panel and the plain M3U lists: a small fixed
// fixture with the quirks real panels show, or a large generated one.
namespace catalog {

struct Category {
    std::string id;
    std::string name;
    bool idAsNumber = false; // some panels send the id as a JSON number
};

struct Channel {
    long long streamId = 0;
    bool idAsString = false;
    std::string name;
    std::string icon; // image file name under media/images, "" for none
    std::string epgChannelId;
    std::string added;
    std::string categoryId;
    int tvArchive = 0;
    int archiveDays = 0;
    bool hasEpg = true;
    bool offline = false; // the stream answers 404, as a dead channel does
    int genre = 0;        // picks the programme titles
};

struct Movie {
    long long streamId = 0;
    bool idAsString = false;
    std::string name;
    std::string icon;
    std::string categoryId;
    std::string ext; // "" leaves container_extension out
    std::string added;
    std::string trailer;
    std::string plot;
    std::string genre;
    std::string cast;
    std::string director;
    std::string releaseDate;
    double rating = 0;
    bool ratingAsString = false;
    int durationSecs = 0;
    long long tmdb = 0; // 0 leaves tmdb out
};

struct Series {
    long long seriesId = 0;
    std::string name;
    std::string cover;
    std::string categoryId;
    std::string plot;
    std::string cast;
    std::string director;
    std::string genre;
    std::string releaseDate;
    std::string lastModified;
    std::string trailer;
    bool trailerNull = false;
    std::string rating;
    double rating5 = 0;
    long long tmdb = 0;
    int seasons = 1;
    int episodesPerSeason = 3;
    // Shapes seen on real panels.
    bool episodesAsList = false; // "episodes" as a list of lists
    bool seasonsEmpty = false;   // "seasons": [] while episodes exist
    bool seasonAsText = false;   // episode "season" as "1" instead of 1
    bool untitledEpisodes = false;
};

struct Account {
    std::string username;
    std::string password;
    std::string status;   // "Active", "Expired", ...
    long long expDate = 0; // 0 sends null (no expiry)
};

class Catalog {
public:
    static Catalog fixture();
    static Catalog generated(int size, unsigned long long seed);
    // The same with each list's length given: channels, movies, series (a
    // negative length takes the value `size` would give).
    static Catalog generated(int size, unsigned long long seed, int channels, int movies, int series);

    // Must be called once the public base address is known.
    void prepare(const std::string &baseUrl);

    const std::string &baseUrl() const { return m_baseUrl; }
    const Account *account(const std::string &user, const std::string &pass) const;

    // Panel answers (JSON texts).
    const std::string &liveCategories() const { return m_liveCategoriesJson; }
    const std::string &vodCategories() const { return m_vodCategoriesJson; }
    const std::string &seriesCategories() const { return m_seriesCategoriesJson; }
    // The full lists, rendered once.
    const std::string &allLiveStreams() const { return m_liveStreamsJson; }
    const std::string &allVodStreams() const { return m_vodStreamsJson; }
    const std::string &allSeries() const { return m_seriesJson; }
    std::string liveStreams(const std::string &categoryId) const;
    std::string vodStreams(const std::string &categoryId) const;
    std::string seriesList(const std::string &categoryId) const;
    std::string vodInfo(const std::string &id) const;
    std::string seriesInfo(const std::string &id) const;
    // The guide of a channel; limit 0 gives the whole table (past days, today
    // and tomorrow), otherwise the next `limit` listings from now.
    std::string epg(const std::string &streamId, std::time_t now, int limit) const;
    // The same programmes, one call each (plain texts), for the XMLTV guide.
    struct Programme {
        std::time_t start = 0, stop = 0;
        std::string title, description;
        bool archived = false;
    };
    void programmes(const Channel &c, std::time_t now, const std::function<void(const Programme &)> &visit) const;

    // M3U texts. `panel` uses the credentialled panel paths (get.php); the
    // plain form points at credential-free paths of this server.
    std::string m3u(const std::string &user, const std::string &pass, const std::string &liveExt,
                    bool panel) const;

    const Channel *channel(const std::string &id) const;
    const Movie *movie(const std::string &id) const;
    // The series of an episode id, and the episode's position across the series.
    const Series *seriesOfEpisode(const std::string &episodeId, int *season, int *episode) const;

    static long long episodeId(long long seriesId, int season, int episode)
    {
        return seriesId * 1000 + season * 100 + episode;
    }

    std::vector<Category> liveCats, vodCats, seriesCats;
    std::vector<Channel> channels;
    std::vector<Movie> movies;
    std::vector<Series> series;
    std::vector<Account> accounts;

private:
    void index();
    void renderChannel(std::string &out, const Channel &c, int num) const;
    void renderMovie(std::string &out, const Movie &m, int num) const;
    void renderSeries(std::string &out, const Series &s, int num) const;
    void writeSeriesFields(JsonWriter &w, const Series &s) const;
    std::string renderCategories(const std::vector<Category> &cats) const;
    std::string image(const std::string &name) const;

    std::string m_baseUrl;
    std::string m_liveCategoriesJson, m_vodCategoriesJson, m_seriesCategoriesJson;
    std::string m_liveStreamsJson, m_vodStreamsJson, m_seriesJson;
    std::unordered_map<std::string, size_t> m_channelById, m_movieById, m_seriesById;
};

} // namespace catalog
