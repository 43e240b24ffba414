/*
 * Loads the movies of one cast member through the content repository and keeps them in a list
 * model with a selected row, pairing each row with a movie of the open playlist by movie-database
 * id or by folded title. open starts the coroutine load; when it answers, the selection moves to
 * the first row and QML reads the chosen movie's fields through field. findMovie either pushes the
 * detail screen for a paired movie or starts a title search and pushes the search screen after a
 * short single-shot delay; m_ready stays false until the Navigator reports that the screen opened
 * from here has closed. goBack sets m_left, after which a late answer or a pending timer does
 * nothing but finish.
 */
#include "views/contents/cast_movies_controller.h"

#include "blocs/bloc_context.h"
#include "blocs/content/content_bloc.h"
#include "platform/desktop_services.h"
#include "repositories/content/content_repository.h"
#include "repositories/util/util_repository.h"
#include "shared/config/service_locator.h"
#include "repositories/util/util_repository.h"
#include "shared/navigation/dialog_host.h"
#include "shared/navigation/navigator.h"
#include "views/app/my_app.h"
#include "views/contents/detail_values.h"

#include <QRegularExpression>

#include "blocs/list_models/section_index.h"

namespace {

// A title as compared with the movie database's: folded, without a trailing
// release year in brackets and the blanks around it.
QByteArray comparable(const QString &title)
{
    // Only a bracketed four-digit year at the very end is removed, with its blanks: "Heat (1995)"
    // and "Heat [1995] " both become "Heat", while "1995 Heat" is kept as it is.
    static const QRegularExpression year(QStringLiteral("\\s*[\\(\\[]\\d{4}[\\)\\]]\\s*$"));
    QString plain = title;
    plain.remove(year);
    // Trimmed before folding, so blanks at either end never make two titles differ.
    return SectionIndex::fold(plain.trimmed());
}

} // namespace

QString CastMoviesController::matchInPlaylist(const CastMovieModel &movie, const ContentList &playlist)
{
    // The id pass comes first and is skipped for a movie without an id, so an empty id never pairs
    // with playlist items whose tmdbId is also empty.
    if (!movie.id.isEmpty())
        for (const ContentPtr &item : playlist)
            if (item && item->tmdbId == movie.id)
                return item->id;
    const QByteArray title = comparable(movie.title);
    // A title that is empty after stripping pairs with nothing, rather than with every playlist
    // item whose title also strips to empty.
    if (title.isEmpty())
        return {};
    // The first item in playlist order wins when several share the title.
    for (const ContentPtr &item : playlist)
        if (item && comparable(item->title) == title)
            return item->id;
    return {};
}

CastMoviesController::CastMoviesController(QObject *parent)
    : QObject(parent),
      // Built while its screen is being pushed: the top screen is ours.
      m_screenKey(Navigator::instance().currentKey())
{
    // The push comes this long after searchTitle is called in findMovie; tests shorten it through
    // setSettleDelayMs.
    m_searchDelay.setSingleShot(true);
    m_searchDelay.setInterval(50);
    connect(&m_searchDelay, &QTimer::timeout, this, [this] {
        // Leaving while the timer runs drops the push, so no search screen opens over a screen
        // that is closing.
        if (!m_left)
            m_searchKey = Navigator::instance().push(QStringLiteral("SearchScreen"));
    });
    connect(&Navigator::instance(), &Navigator::closed, this, [this](int key) {
        // Keys are 0 while nothing is open, so 0 is excluded to keep an unrelated close from
        // making the screen ready. Either screen closing clears both keys.
        if (key != 0 && (key == m_searchKey || key == m_detailKey)) {
            m_searchKey = m_detailKey = 0;
            setReady(true);
        }
    });
}

BlocContext *CastMoviesController::blocs() const
{
    // A context set by tests wins; with neither it is null, and every caller checks for that.
    if (m_blocs)
        return m_blocs;
    return MyApp::instance() ? &MyApp::instance()->context() : nullptr;
}

QString CastMoviesController::field(QString CastMovieModel::*member) const
{
    const CastMoviePtr movie = m_movies.at(m_selected);
    // Reads the member through the pointer-to-member, giving an empty string when the row holds no
    // movie.
    return movie ? (*movie).*member : QString();
}

double CastMoviesController::starRating() const
{
    return DetailValues::starRating(field(&CastMovieModel::voteAverage));
}

void CastMoviesController::open(const QString &castId)
{
    // The task is not awaited; loadFinished tells when it has ended.
    loadMovies(castId);
}

QCoro::Task<> CastMoviesController::loadMovies(QString castId)
{
    // The controller can be destroyed during the await; the guard stops the coroutine before it
    // touches any member.
    const QPointer<CastMoviesController> self(this);
    // A failed request gives an empty list; an answer that cannot be read
    // gives one too, and says so.
    const CastLookup::MoviesOfCast read = co_await getIt<ContentRepository>().readMoviesOfCast(castId);
    if (!self)
        co_return;
    const CastMovieList &movies = read.movies;
    if (read.unreadable && !m_left)
        DialogHost::instance().showToast(
            UtilRepository::getText(QStringLiteral("failed_load_details"), QStringLiteral("Failed to load the details")));
    // After leaving, the list is not filled and m_loading stays true, but loadFinished is still
    // emitted so a waiter is released.
    if (m_left) {
        emit loadFinished();
        co_return;
    }
    m_movies.setItems(movies);
    // Without a context this stays empty, so inPlaylist is false for every row.
    m_playlistIds.clear();
    if (BlocContext *context = blocs()) {
        // Adult movies are left to the search, which asks the PIN first.
        const ContentState &state = context->read<ContentBloc>().state();
        QSet<QString> adultCategories;
        for (const CategoryPtr &c : state.movieCategories)
            if (c && UtilRepository::isAdult(c->title))
                adultCategories.insert(c->id);
        ContentList playlist;
        for (const ContentPtr &item : state.movies)
            if (item && !adultCategories.contains(item->categoryId) && !UtilRepository::isAdult(item->title))
                playlist.append(item);
        // One entry per movie, empty for a null one, so the ids line up with the model's rows.
        for (const CastMoviePtr &movie : movies)
            m_playlistIds << (movie ? matchInPlaylist(*movie, playlist) : QString());
    }
    // A new list starts on its first row, or on no row when it is empty.
    m_selected = movies.isEmpty() ? -1 : 0;
    m_loading = false;
    emit selectedMovieChanged();
    emit moviesLoadingChanged();
    emit loadFinished();
}

void CastMoviesController::setReady(bool on)
{
    if (DetailValues::changeFlag(m_ready, on))
        emit readyChanged();
}

bool CastMoviesController::handleKey(int key)
{
    return DetailValues::backOrNextKey(key, m_ready, [this] { goBack(); }, [this] { findMovie(); });
}

void CastMoviesController::select(int row)
{
    // Rows without a movie and the row already chosen are ignored, so selectedMovieChanged fires
    // only on a real change.
    if (!m_movies.at(row) || row == m_selected)
        return;
    m_selected = row;
    emit selectedMovieChanged();
}

void CastMoviesController::findMovie()
{
    BlocContext *context = blocs();
    if (!m_ready || m_left || !hasMovie() || !context)
        return;
    // Keys are blocked from here until the Navigator reports the detail or search screen closed.
    setReady(false);
    const QString inPlaylist = playlistIdAt(m_selected);
    if (!inPlaylist.isEmpty()) {
        m_detailKey = Navigator::instance().push(
            QStringLiteral("ContentDetailScreen"),
            {{QStringLiteral("contentType"), QStringLiteral("movie")}, {QStringLiteral("itemId"), inPlaylist}});
        return;
    }
    // The search is started here and its screen pushed when m_searchDelay fires.
    context->read<ContentBloc>().searchTitle(false, title());
    m_searchDelay.start();
}

void CastMoviesController::openYoutubeTrailer()
{
    const QUrl url = DetailValues::trailerUrl(trailerKey());
    if (url.isValid())
        urlOpener().openUrl(url);
}

void CastMoviesController::goBack()
{
    if (!m_ready || m_left)
        return;
    // Set before closing, so a pending search timer or a load still running does nothing more.
    m_left = true;
    Navigator::instance().close(m_screenKey);
}
