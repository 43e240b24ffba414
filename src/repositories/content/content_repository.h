#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

#include "models/cast_model.h"
#include "models/category_model.h"
#include "models/channel_model.h"
#include "models/content_model.h"
#include "models/program_guide.h"
#include "models/program_model.h"
#include "repositories/content/answer_fetch.h"
#include "repositories/content/cast_lookup.h"
#include "repositories/content/catalogue.h"
#include "repositories/content/cache/content_cache.h"
#include "repositories/content/cache/json_string.h"
#include "repositories/content/xtream/provider_details.h"
#include "repositories/net/http_client.h"
#include "shared/utils/enums.h"

class M3uGuide;
class StorageRepository;
class UtilRepository;

// Catalogue client (Xtream Codes and M3U), content cache, cast lookups: the
// one door the state holders use. The jobs behind it live in their own files:
// ContentCache (refresh policy and copies), AnswerFetch (requests under the
// size limit), CatalogueJobs (parses on a worker), ProviderDetails (details,
// guide and episodes), CastLookup (the movie database), JsonString (the M3U
// copy's text form).
//
// Typical load of a provider playlist (what the content state does):
//     const CatalogueLoad load = content.beginCatalogueLoad();
//     movieCategories = co_await content.getCategories(ContentsType::movie, load);
//     ... series and live categories, movies, series ...
//     channels = co_await content.getChannels(load);
// or, the same in one call: co_await content.loadProviderCatalogue().
// An M3U playlist is one request: co_await content.parseM3U(url).
//
// Every operation gives its empty result on any failure and never throws.
// Large lists are parsed on a worker thread; the awaiting code resumes on the
// interface thread.
class ContentRepository {
public:
    ContentRepository(std::unique_ptr<HttpClient> http, StorageRepository &storage,
                      UtilRepository &util);
    ~ContentRepository();

    HttpClient &http() { return *m_http; }

    // --- content cache ------------------------------------------------------
    CatalogueLoad beginCatalogueLoad() { return m_cache.beginLoad(); }
    // Takes the refresh decision for a whole catalogue load (it moves no stamp).
    // The cache gate for one list: {"data": cached value or an empty value
    // (fetch anew), "key": the data-store key}; "data" is absent when the
    // settings or the copy cannot be read. Without `load` the request is a load
    // of its own. Kinds other than movie, series, channel and m3u give {}.
    QVariantMap getSavedData(ContentsType type, bool isCategory,
                             std::optional<CatalogueLoad> load = std::nullopt);
    // The clock used for the refresh stamp and the guide's current programme.
    void setClock(std::function<QDateTime()> clock) { m_cache.setClock(std::move(clock)); }

    // --- provider lists, details and guide ---------------------------------
    // movie, series or channel; virtual categories in front of a non-empty list.
    QCoro::Task<CategoryList> getCategories(ContentsType type,
                                            std::optional<CatalogueLoad> load = std::nullopt);
    // movie or series, marks merged in.
    QCoro::Task<ContentList> getContents(ContentsType type,
                                         std::optional<CatalogueLoad> load = std::nullopt);
    QCoro::Task<ChannelList> getChannels(std::optional<CatalogueLoad> load = std::nullopt);
    // The six lists in the content state's order under one refresh decision.
    // A list that can be neither fetched nor taken from its copy is empty and
    // the catalogue's `failure` says why.
    // `refresh` fetches every list now, whatever the refresh period.
    QCoro::Task<Catalogue> loadProviderCatalogue(bool refresh = false);
    // The provider's detail object unchanged; movie asks for movie details,
    // every other kind for series details. {} on failure.
    // Series details also carry, under episodesKeyOrderKey, the season keys of
    // "episodes" in the order the provider sent them (the map itself is sorted).
    QCoro::Task<QVariantMap> getDetails(ContentsType type, QString id);
    static QVariantMap detailsFromJson(const QByteArray &body)
    {
        return ProviderDetails::detailsFromJson(body);
    }
    static constexpr const char *episodesKeyOrderKey = ProviderDetails::episodesKeyOrderKey;
    // For an M3U playlist, the guide of the channel with this id from the
    // list's XMLTV guide (none until that guide is loaded; m3uGuide() tells).
    // For an Xtream account, the guides the user added to it where they know
    // the channel, else the provider's table; `forArchive` asks for the
    // provider's table alone (its catch-up plays by the provider's times).
    QCoro::Task<ProgramGuide> getPrograms(QString streamId, bool forArchive = false);

    // --- M3U playlists --------------------------------------------------------
    // The whole catalogue of an M3U playlist address; an empty catalogue (with
    // its `failure` set) when the text can be neither downloaded nor taken from
    // the copy kept for this address. Only a download that reads as a playlist
    // is kept. Skipped entries print a diagnostic line. Then, without being
    // awaited, the programme guide the list's header names is loaded under the
    // same refresh decision (m3uGuide()).
    // `refresh` downloads the list (and its guide) now, whatever the period.
    QCoro::Task<Catalogue> parseM3U(QString url, bool refresh = false);
    M3uGuide &m3uGuide() { return *m_guide; }

    // --- answer size ----------------------------------------------------------
    // The largest answer body taken, from the setting "max-answer-size" (MiB);
    // larger answers are refused with a notice.
    qint64 maxAnswerBytes() const { return m_fetch.maxAnswerBytes(); }
    static constexpr int kDefaultMaxAnswerMiB = AnswerFetch::kDefaultMaxAnswerMiB;

    // --- cast lookups -----------------------------------------------------------
    QCoro::Task<CastList> getCasts(QString tmdbId) { return m_cast.getCasts(std::move(tmdbId)); }
    QCoro::Task<CastMovieList> getMoviesOfCast(QString personId)
    {
        return m_cast.getMoviesOfCast(std::move(personId));
    }
    QCoro::Task<CastLookup::MoviesOfCast> readMoviesOfCast(QString personId)
    {
        return m_cast.readMoviesOfCast(std::move(personId));
    }
    static QString tmdbApiHost() { return CastLookup::tmdbApiHost(); }

    // The cache's text form of an M3U playlist (one JSON string literal) and
    // back; decoding fails (nothing) on anything but one well-formed literal.
    static QString encodeJsonString(QStringView text) { return JsonString::encode(text); }
    static std::optional<QString> decodeJsonString(QStringView literal)
    {
        return JsonString::decode(literal);
    }

private:
    QDateTime now() const { return m_cache.now(); }
    template <typename List>
    struct ListOutcome {
        List list;
        bool fetched = false; // came from the provider just now
        QString failure;      // why the provider's answer could not be had ("" when it could)
    };
    template <typename List>
    QCoro::Task<ListOutcome<List>> providerList(ContentsType type, bool isCategory,
                                                std::optional<CatalogueLoad> load);
    template <typename List>
    QCoro::Task<List> singleList(ContentsType type, bool isCategory,
                                 std::optional<CatalogueLoad> load);

    std::unique_ptr<HttpClient> m_http;
    StorageRepository &m_storage;
    ContentCache m_cache;
    AnswerFetch m_fetch;
    CastLookup m_cast;
    std::unique_ptr<M3uGuide> m_guide;
};
