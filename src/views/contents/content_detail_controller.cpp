/*
 * Drives the detail screen of one movie or series: open finds the item, copies its catalogue
 * values into the shown fields, then starts the provider's details load and, for a movie with a
 * tmdbId, the cast load. Each load ends through loadEnded, which counts m_loadsRunning down and
 * emits loadsFinished at zero. Actions push a screen above this one through openAbove, which
 * clears ready until the Navigator reports that same screen closed. goBack sets m_left, after
 * which late answers only count down, and for a series it also clears the episodes state.
 */
#include "views/contents/content_detail_controller.h"

#include "blocs/bloc_context.h"
#include "blocs/content/content_bloc.h"
#include "blocs/episods/episods_bloc.h"
#include "logger_setup.h"
#include "models/json_value.h"
#include "platform/desktop_services.h"
#include "repositories/content/content_repository.h"
#include "repositories/util/util_repository.h"
#include "shared/config/service_locator.h"
#include "shared/navigation/dialog_host.h"
#include "shared/navigation/navigator.h"
#include "shared/utils/app_values.h"
#include "views/app/my_app.h"
#include "views/contents/detail_values.h"

namespace {

// A detail text: absent or null is "", a number or flag its text form; a
// list or an object is not a text.
QString detailText(const QVariantMap &info, const char *key)
{
    const LooseValue value = LooseValue::fromVariant(info.value(QLatin1String(key)));
    switch (value.kind()) {
    case LooseValue::Kind::Absent:
    case LooseValue::Kind::Null:
        return {};
    case LooseValue::Kind::Object:
    case LooseValue::Kind::Array:
        // Throwing instead of returning "" lets applyDetails fail before it has written any field,
        // so the catalogue values stay.
        throw ModelError(std::string("details: \"") + key + "\" is not a text");
    default:
        // Every other kind, such as a number or a flag, yields LooseValue's text form.
        return value.textForm();
    }
}

} // namespace

ContentDetailController::ContentDetailController(QObject *parent)
    : QObject(parent),
      // Built while its screen is being pushed: the top screen is ours.
      m_screenKey(Navigator::instance().currentKey())
{
    // Only the close of the screen pushed by openAbove gives ready back; key 0 is excluded because
    // m_aboveKey rests at 0 while nothing is pushed.
    connect(&Navigator::instance(), &Navigator::closed, this, [this](int key) {
        if (key == m_aboveKey && key != 0) {
            m_aboveKey = 0;
            setReady(true);
        }
    });
}

// A context given to setBlocContext wins; otherwise the application root's, or null without an
// app, in which case open and onLike do nothing.
BlocContext *ContentDetailController::blocs() const
{
    if (m_blocs)
        return m_blocs;
    return MyApp::instance() ? &MyApp::instance()->context() : nullptr;
}

void ContentDetailController::open(const QString &kind, const QString &itemId)
{
    const ContentsType type = ContentBloc::contentsTypeFromName(kind);
    BlocContext *context = blocs();
    // Any other kind, or no context, returns before any field changes.
    if (!context || (type != ContentsType::movie && type != ContentsType::series))
        return;
    const ContentState &s = context->read<ContentBloc>().state();
    // First non-null item with that id in the list for that kind wins; no match leaves the
    // controller as it was.
    for (const ContentPtr &item : type == ContentsType::movie ? s.movies : s.series)
        if (item && item->id == itemId) {
            open(type, item);
            return;
        }
}

void ContentDetailController::open(ContentsType type, ContentPtr item)
{
    BlocContext *context = blocs();
    if (!item || !context)
        return;
    m_type = type;
    m_item = std::move(item);
    m_stars = DetailValues::starRating(m_item->rating);
    m_added = DetailValues::addedDate(m_item->added);
    m_liked = m_item->liked;
    m_trailerId = m_item->trailer;
    // Details load only for a non-M3U playlist, so only then does the screen start in the loading
    // state.
    m_detailsLoading = !openPlaylist().isM3uPlaylist();
    emit itemChanged();
    emit likedChanged();
    emit detailsChanged();

    if (openPlaylist().isM3uPlaylist()) {
        // An M3U series carries its own seasons: the season screen reads them
        // from the episodes state, whoever opened these details.
        if (m_type == ContentsType::series)
            context->read<EpisodsBloc>().loadEpisods(m_item, {});
        // No provider load runs here, so m_loadsRunning is not set and loadsFinished is not
        // emitted.
        return;
    }
    const bool withCasts = m_type == ContentsType::movie && !m_item->tmdbId.isEmpty();
    // The count is set before either load starts: 2 for a movie with a tmdbId, otherwise 1, so it
    // reaches zero only after the last one ends.
    m_loadsRunning = withCasts ? 2 : 1;
    if (withCasts)
        loadCasts();
    loadDetails();
}

void ContentDetailController::loadEnded()
{
    // Reached zero exactly once per open that started loads.
    if (--m_loadsRunning == 0)
        emit loadsFinished();
}

QCoro::Task<> ContentDetailController::loadCasts()
{
    // The guard notices the controller being destroyed during the await; the id is copied so the
    // request does not read m_item after suspending.
    const QPointer<ContentDetailController> self(this);
    const QString tmdbId = m_item->tmdbId;
    const CastList casts = co_await getIt<ContentRepository>().getCasts(tmdbId);
    if (!self)
        co_return;
    // After goBack the cast is dropped, but the load still counts as ended.
    if (!m_left)
        m_casts.setItems(casts);
    loadEnded();
}

QCoro::Task<> ContentDetailController::loadDetails()
{
    const QPointer<ContentDetailController> self(this);
    // Item and type are copied before the await, so the episodes load for the item these details
    // were asked for.
    const ContentPtr item = m_item;
    const ContentsType type = m_type;
    const QVariantMap details = co_await getIt<ContentRepository>().getDetails(type, item->id);
    if (!self)
        co_return;
    // After goBack neither episodes nor fields change and detailsLoading is left as it is; only
    // the count goes down.
    if (m_left) {
        loadEnded();
        co_return;
    }
    // Episodes load before applyDetails, so a bad detail value still leaves the seasons available.
    if (type == ContentsType::series)
        if (BlocContext *context = blocs())
            context->read<EpisodsBloc>().loadEpisods(item, details);
    // Any std::exception from applyDetails is logged and shown as a toast; the loading flag and
    // count still end below.
    try {
        applyDetails(details);
    } catch (const std::exception &e) {
        vlog::Logger::get(QStringLiteral("ContentDetailScreen")).warning(QString::fromUtf8(e.what()));
        DialogHost::instance().showToast(UtilRepository::getText(QStringLiteral("failed_load_details"),
                                                             QStringLiteral("Failed to load the details")));
    }
    setDetailsLoading(false);
    loadEnded();
}

void ContentDetailController::applyDetails(const QVariantMap &details)
{
    const QVariant info = details.value(QStringLiteral("info"));
    // A missing or non-object "info" changes nothing and emits nothing.
    if (info.typeId() != QMetaType::QVariantMap)
        return;
    const QVariantMap map = info.toMap();
    // All read before any is shown: a bad value leaves the catalogue values.
    const QString description = detailText(map, "description");
    const QString trailer = detailText(map, "youtube_trailer");
    // Movies take "cover_big", series "cover".
    const QString cover = detailText(map, isMovie() ? "cover_big" : "cover");
    const QString release = detailText(map, "releasedate");
    m_description = description;
    // The provider's trailer replaces the catalogue one even when its key is absent, which gives
    // "".
    m_trailerId = trailer;
    m_coverUrl = cover;
    m_releaseDate = release;
    emit detailsChanged();
}

void ContentDetailController::setDetailsLoading(bool on)
{
    // Emits only on a real change.
    if (on == m_detailsLoading)
        return;
    m_detailsLoading = on;
    emit detailsChanged();
}

void ContentDetailController::setReady(bool on)
{
    if (DetailValues::changeFlag(m_ready, on))
        emit readyChanged();
}

// --- actions ------------------------------------------------------------------

bool ContentDetailController::handleKey(int key)
{
    return DetailValues::backOrNextKey(key, m_ready, [this] { goBack(); }, [this] { goToNext(); });
}

void ContentDetailController::openAbove(const QString &screen, const QVariantMap &args)
{
    // Nothing is pushed while another screen is above (not ready), without an item, or after
    // leaving.
    if (!m_ready || !m_item || m_left)
        return;
    // Ready is cleared before the push and the returned key kept, so only that screen's close
    // restores it in the constructor's handler.
    setReady(false);
    m_aboveKey = Navigator::instance().push(screen, args);
}

void ContentDetailController::goToNext()
{
    if (!m_item)
        return;
    // A movie goes to the player by kind and id; a series goes to its seasons.
    if (isMovie())
        openAbove(QStringLiteral("PlayerScreen"), {{QStringLiteral("kind"), QStringLiteral("movie")},
                                                   {QStringLiteral("itemId"), m_item->id}});
    else
        openAbove(QStringLiteral("SeriesSeasonScreen"), {{QStringLiteral("itemId"), m_item->id}});
}

void ContentDetailController::goToMovies(const QString &castId)
{
    if (castId.isEmpty())
        return;
    QVariantMap args{{QStringLiteral("castId"), castId}};
    // Name and image are added only when the id is in the current cast list; otherwise the screen
    // gets castId alone.
    for (const CastPtr &cast : m_casts.items())
        if (cast && cast->id == castId) {
            args.insert(QStringLiteral("castName"), cast->name);
            args.insert(QStringLiteral("castImage"), cast->image);
            break;
        }
    openAbove(QStringLiteral("CastMoviesScreen"), args);
}

void ContentDetailController::goBack()
{
    // While a screen opened from here is in front, this one stays, and so
    // do the episodes that screen may be showing.
    if (!m_ready || m_left)
        return;
    // Set before closing, so loads that finish later drop their answers.
    m_left = true;
    if (m_type == ContentsType::series && m_item)
        if (BlocContext *context = blocs())
            context->read<EpisodsBloc>().clear();
    // Closes by the key taken at construction, not whatever screen is on top now.
    Navigator::instance().close(m_screenKey);
}

void ContentDetailController::onLike()
{
    BlocContext *context = blocs();
    if (!m_item || !context)
        return;
    // The flag flips and is shown before ContentBloc is told.
    m_liked = !m_liked;
    emit likedChanged();
    context->read<ContentBloc>().liked(m_type, m_item->id, m_liked);
    DialogHost::instance().showToast(
        m_liked ? UtilRepository::getText(QStringLiteral("added_to_favorite"), QStringLiteral("Added to favorite"))
                : UtilRepository::getText(QStringLiteral("removed_from_favorite"),
                                          QStringLiteral("Remvoed from favoriate")),
        -1, 50);
}

void ContentDetailController::openYoutubeTrailer()
{
    const QUrl url = DetailValues::trailerUrl(m_trailerId);
    // Nothing opens when DetailValues::trailerUrl yields an invalid URL.
    if (url.isValid())
        urlOpener().openUrl(url);
}
