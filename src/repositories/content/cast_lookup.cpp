#include "repositories/content/cast_lookup.h"

#include <QUrlQuery>

#include "logger_setup.h"
#include "models/json_value_simdjson.h"
#include "repositories/content/answer_fetch.h"
#include "shared/utils/app_values.h"

namespace {

const vlog::Logger &log()
{
    return vlog::Logger::get(QStringLiteral("ContentRepository"));
}

// The records of an answer's "cast" list; a missing or null list is an empty
// one. Throws ModelError on any other shape.
template <typename Ptr, typename Make>
QList<Ptr> castRecords(const QByteArray &body, Make make)
{
    const QVariant answer = looseParseToVariant(body);
    if (answer.typeId() != QMetaType::QVariantMap)
        throw ModelError("the answer is not an object");
    const QVariantMap map = answer.toMap();
    const QVariant cast = map.value(QStringLiteral("cast"));
    QList<Ptr> out;
    if (map.isEmpty() || !cast.isValid() || cast.isNull())
        return out;
    if (cast.typeId() != QMetaType::QVariantList)
        throw ModelError("\"cast\" is not a list");
    for (const QVariant &item : cast.toList()) {
        if (item.typeId() != QMetaType::QVariantMap)
            throw ModelError("a cast entry is not an object");
        out.append(make(item.toMap()));
    }
    return out;
}

template <typename Ptr>
struct Found {
    QList<Ptr> list;
    QString error; // "" when the answer was read
    bool unreadable = false; // an answer came but its records could not be read
};

// The one request of every lookup.
template <typename Ptr, typename Make>
QCoro::Task<Found<Ptr>> lookup(AnswerFetch &fetch, QUrl url, Make make)
{
    const AnswerFetch::Answer fetched = co_await fetch.get(url);
    Found<Ptr> found;
    found.error = fetched.error;
    if (fetched.body) {
        try {
            found.list = castRecords<Ptr>(*fetched.body, make);
        } catch (const std::exception &e) {
            found.error = QString::fromUtf8(e.what());
            found.unreadable = true;
        }
    }
    co_return found;
}

} // namespace

QString CastLookup::tmdbApiHost()
{
    QString host = qEnvironmentVariable("VANTIRO_TMDB_API_HOST");
    if (host.isEmpty())
        host = QStringLiteral(VANTIRO_TMDB_API_HOST);
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    // The request paths carry the API version themselves.
    if (host.endsWith(QLatin1String("/3")))
        host.chop(2);
    return host;
}

QUrl CastLookup::address(const QString &collection, const QString &item, const QString &what)
{
    QUrl url(tmdbApiHost());
    // An id is data: a "/", "?" or "#" in it stays inside its own segment.
    url.setPath(url.path(QUrl::FullyEncoded) + QStringLiteral("/3/") + collection
                    + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(item))
                    + QLatin1Char('/') + what,
                QUrl::StrictMode);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("api_key"),
                       QString::fromLatin1(QUrl::toPercentEncoding(appValues().tmdbKey())));
    query.addQueryItem(QStringLiteral("language"), QStringLiteral("en-US"));
    url.setQuery(query);
    return url;
}

// The address and the record maker are named first (shared/utils/gcc12_coroutines.h).

QCoro::Task<CastList> CastLookup::getCasts(QString tmdbId)
{
    const QUrl url = address(QStringLiteral("movie"), tmdbId, QStringLiteral("credits"));
    const auto make = [](const QVariantMap &m) { return CastModel::fromJson(m); };
    const Found<CastPtr> found = co_await lookup<CastPtr>(m_fetch, url, make);
    // The message never holds the address (it carries the API key).
    if (!found.error.isEmpty())
        vlog::diagnostic(QStringLiteral("cast lookup failed: ") + found.error);
    co_return found.list;
}

QCoro::Task<CastMovieList> CastLookup::getMoviesOfCast(QString personId)
{
    QCoro::Task<MoviesOfCast> reading = readMoviesOfCast(std::move(personId));
    const MoviesOfCast read = co_await reading;
    co_return read.movies;
}

QCoro::Task<CastLookup::MoviesOfCast> CastLookup::readMoviesOfCast(QString personId)
{
    const QUrl url = address(QStringLiteral("person"), personId, QStringLiteral("movie_credits"));
    const auto make = [](const QVariantMap &m) { return CastMovieModel::fromJson(m); };
    const Found<CastMoviePtr> found = co_await lookup<CastMoviePtr>(m_fetch, url, make);
    if (!found.error.isEmpty())
        log().fine(QStringLiteral("movies of a cast member not found: ") + found.error);
    // Records read before the faulty one are not shown: the answer as a whole is unreadable.
    co_return MoviesOfCast{found.unreadable ? CastMovieList{} : found.list, found.unreadable};
}
