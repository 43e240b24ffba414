/*
 * Fakes two credits endpoints of a movie-database API, plus its image host, for testing. Cast
 * lists for a movie id and film lists for a person id are rebuilt on each request from a hash of
 * the id, so the same id always yields the same JSON. A request without the configured api_key
 * gets a JSON error object with status 401, and a non-numeric or zero id gets a 404 error object.
 * Image requests are cut to their last path element and served from the media folder's images/
 * directory through Media.
 */
#include "tmdb.h"

#include "json_writer.h"
#include "media.h"

#include <httplib.h>

#include <algorithm>
#include <cstdint>

namespace {

// These are the counts of the numbered person and poster image files, used as moduli when naming
// pictures.
constexpr int kPeopleImages = 6;
constexpr int kPosterImages = 8;

// The % 10, % 8 and % 6 used below match these array sizes.
const char *const kFirst[] = {"Ava", "Marco", "Sofia", "Jonas", "Léa", "Hiro", "Nadia", "Pablo", "Chloé", "Omar"};
const char *const kLast[] = {"Lindqvist", "Bellini", "Ortega", "Weber", "Dubois", "Tanaka", "Haddad", "Núñez",
                             "Moreau", "Kowalski"};
const char *const kWords[] = {"Silent", "Golden", "Hidden", "Broken", "Crimson", "Electric", "Frozen", "Northern"};
const char *const kNouns[] = {"River", "Signal", "Horizon", "Empire", "Garden", "Harbour", "Voyage", "Mirror"};
const char *const kCharacters[] = {"The Narrator", "Detective Hale", "Captain Reyes", "Dr. Morel", "Herself",
                                   "The Stranger"};

std::uint64_t mix(std::uint64_t x)
{
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

bool numeric(const std::string &s)
{
    // Fewer than ten digits keeps stoll in range, and signs and empty ids are rejected.
    return !s.empty() && s.size() < 10 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void tmdbError(httplib::Response &res, int status, int code, const char *message)
{
    std::string out;
    JsonWriter w(out, false);
    w.beginObject().kvBool("success", false).kv("status_code", code).kv("status_message", message).endObject();
    res.status = status;
    res.set_content(out, "application/json;charset=utf-8");
}

std::string personName(long long id)
{
    // The low bits pick the first name and bits 8 upward the last, so one id always gives the same
    // full name.
    const auto h = mix(static_cast<std::uint64_t>(id));
    return std::string(kFirst[h % 10]) + " " + kLast[(h >> 8) % 10];
}

std::string credits(long long movieId)
{
    std::string out;
    JsonWriter w(out, false);
    w.beginObject().kv("id", movieId).key("cast").beginArray();
    const auto h = mix(static_cast<std::uint64_t>(movieId));
    // There are 4 to 8 cast members, since h % 5 runs from 0 to 4.
    const int count = 4 + static_cast<int>(h % 5);
    for (int i = 0; i < count; ++i) {
        // Person ids fall in 1000 to 9999 and are the same for the same movie and position.
        const long long person = 1000 + static_cast<long long>(mix(h + i) % 9000);
        w.beginObject()
            .kvBool("adult", false)
            .kv("gender", static_cast<int>(person % 3))
            .kv("id", person)
            .kv("known_for_department", "Acting")
            .kv("name", personName(person))
            .kv("original_name", personName(person))
            .kv("popularity", 5.0 + static_cast<double>(person % 400) / 10.0);
        // The last one has no picture, as happens for minor roles.
        if (i == count - 1)
            w.kvNull("profile_path");
        else
            w.kv("profile_path", "/person" + std::to_string(person % kPeopleImages + 1) + ".jpg");
        // The character index shifts h further at each position, so characters vary along the
        // list.
        w.kv("cast_id", i + 1)
            .kv("character", kCharacters[(h >> (i + 3)) % 6])
            .kv("credit_id", "5f" + std::to_string(person) + std::to_string(movieId))
            .kv("order", i)
            .endObject();
    }
    w.endArray().key("crew").beginArray().endArray().endObject();
    return out;
}

std::string movieCredits(long long personId)
{
    std::string out;
    JsonWriter w(out, false);
    w.beginObject().key("cast").beginArray();
    // The xor gives a person id a different seed from the movie id with the same number.
    const auto h = mix(static_cast<std::uint64_t>(personId) ^ 0xabcdefULL);
    const int count = 3 + static_cast<int>(h % 6);
    for (int i = 0; i < count; ++i) {
        const auto m = mix(h + i);
        // Movie ids fall in 100 to 900,099 and years in 1980 to 2024.
        const long long movie = 100 + static_cast<long long>(m % 900000);
        const std::string title = std::string(kWords[m % 8]) + " " + kNouns[(m >> 5) % 8];
        const int year = 1980 + static_cast<int>((m >> 12) % 45);
        // release_date joins month "0" plus 1 to 9 with day "1" plus 0 to 9, so dates run from
        // 1980-01-10 to 2024-09-19.
        w.beginObject()
            .kvBool("adult", false)
            .kv("backdrop_path", "/poster" + std::to_string(m % kPosterImages + 1) + ".jpg")
            .key("genre_ids").beginArray().num(18LL).endArray()
            .kv("id", movie)
            .kv("original_language", "en")
            .kv("original_title", title)
            .kv("overview", "A story about " + title + ", told over one long night.")
            .kv("popularity", static_cast<double>(m % 1000) / 10.0)
            .kv("poster_path", "/poster" + std::to_string((m >> 3) % kPosterImages + 1) + ".jpg")
            .kv("release_date", std::to_string(year) + "-0" + std::to_string(1 + (m >> 20) % 9) + "-1"
                                    + std::to_string((m >> 24) % 10))
            .kv("title", title)
            .kvBool("video", false);
        // Some entries come without a vote average, as new titles do.
        if (i % 4 != 3)
            w.kv("vote_average", static_cast<double>((m >> 28) % 90 + 10) / 10.0);
        w.kv("vote_count", static_cast<int>((m >> 36) % 5000));
        // A trailer key on some entries, so that the trailer button can be tried.
        if (i % 2 == 0)
            w.kv("key", "dQw4w9WgXcQ");
        w.kv("character", kCharacters[(m >> 40) % 6])
            .kv("credit_id", "52" + std::to_string(movie))
            .kv("order", i)
            .endObject();
    }
    // Here the id key comes after both arrays, whereas in credits it comes first.
    w.endArray().key("crew").beginArray().endArray().kv("id", personId).endObject();
    return out;
}

} // namespace

void registerTmdbRoutes(httplib::Server &server, const Media &media, std::string apiKey)
{
    // The key is copied into this lambda, and the lambda into both handlers, so the caller's
    // string need not live on.
    auto guarded = [apiKey](const httplib::Request &req, httplib::Response &res) {
        if (!req.has_param("api_key") || req.get_param_value("api_key") != apiKey) {
            tmdbError(res, 401, 7, "Invalid API key: You must be granted a valid key.");
            return false;
        }
        return true;
    };
    auto movie = [guarded](const httplib::Request &req, httplib::Response &res) {
        if (!guarded(req, res))
            return;
        const std::string id = req.matches[1];
        // Example: "abc", "-5" and "0" all get the 404 error object with code 34.
        if (!numeric(id) || std::stoll(id) == 0)
            return tmdbError(res, 404, 34, "The resource you requested could not be found.");
        res.set_content(credits(std::stoll(id)), "application/json;charset=utf-8");
    };
    auto person = [guarded](const httplib::Request &req, httplib::Response &res) {
        if (!guarded(req, res))
            return;
        const std::string id = req.matches[1];
        if (!numeric(id) || std::stoll(id) == 0)
            return tmdbError(res, 404, 34, "The resource you requested could not be found.");
        res.set_content(movieCredits(std::stoll(id)), "application/json;charset=utf-8");
    };
    // With and without the version prefix, whichever way the API base is configured.
    server.Get(R"(/3/movie/([^/]+)/credits)", movie);
    server.Get(R"(/movie/([^/]+)/credits)", movie);
    server.Get(R"(/3/person/([^/]+)/movie_credits)", person);
    server.Get(R"(/person/([^/]+)/movie_credits)", person);

    // Image host: /t/p/<size>/<file>; only the file name counts.
    server.Get(R"(/t/p/(.+))", [&media](const httplib::Request &req, httplib::Response &res) {
        const std::string path = req.matches[1];
        // Only the last path element counts, so "w500/poster3.jpg" becomes "poster3.jpg"; with no
        // '/', npos + 1 wraps to 0 and the whole path is kept.
        const std::string file = path.substr(path.find_last_of('/') + 1);
        media.serveFile(req, res, "images/" + file);
    });
}
