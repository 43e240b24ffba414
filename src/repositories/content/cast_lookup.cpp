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

// The "cast" list of an answer; a missing or null list is an empty one.
QVariantList castEntries(const QByteArray &body)
{
    const QVariant answer = looseParseToVariant(body);
    if (answer.typeId() != QMetaType::QVariantMap)
        throw ModelError("the answer is not an object");
    const QVariantMap map = answer.toMap();
    const QVariant cast = map.value(QStringLiteral("cast"));
    if (map.isEmpty() || !cast.isValid() || cast.isNull())
        return {};
    if (cast.typeId() != QMetaType::QVariantList)
        throw ModelError("\"cast\" is not a list");
    return cast.toList();
}

template <typename Ptr, typename Make>
QList<Ptr> records(const QVariantList &entries, Make make)
{
    QList<Ptr> out;
    for (const QVariant &item : entries) {
        if (item.typeId() != QMetaType::QVariantMap)
            throw ModelError("a cast entry is not an object");
        out.append(make(item.toMap()));
    }
    return out;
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
                       QString::fromLatin1(QUrl::toPercentEncoding(appValues().tmdbKey)));
    query.addQueryItem(QStringLiteral("language"), QStringLiteral("en-US"));
    url.setQuery(query);
    return url;
}

QCoro::Task<CastLookup::Outcome> CastLookup::request(QUrl url)
{
    const AnswerFetch::Answer fetched = co_await m_fetch.get(url);
    Outcome outcome;
    outcome.error = fetched.error;
    if (fetched.body) {
        try {
            outcome.entries = castEntries(*fetched.body);
        } catch (const std::exception &e) {
            outcome.error = QString::fromUtf8(e.what());
        }
    }
    co_return outcome;
}

QCoro::Task<CastList> CastLookup::getCasts(QString tmdbId)
{
    const QUrl url = address(QStringLiteral("movie"), tmdbId, QStringLiteral("credits"));
    const Outcome outcome = co_await request(url);
    QString error = outcome.error;
    CastList cast;
    try {
        cast = records<CastPtr>(outcome.entries,
                                [](const QVariantMap &m) { return CastModel::fromJson(m); });
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    // The message never holds the address (it carries the API key).
    if (!error.isEmpty()) {
        vlog::diagnostic(QStringLiteral("cast lookup failed: ") + error);
        cast.clear();
    }
    co_return cast;
}

QCoro::Task<CastMovieList> CastLookup::getMoviesOfCast(QString personId)
{
    const QUrl url = address(QStringLiteral("person"), personId, QStringLiteral("movie_credits"));
    const Outcome outcome = co_await request(url);
    QString error = outcome.error;
    CastMovieList movies;
    try {
        movies = records<CastMoviePtr>(
            outcome.entries, [](const QVariantMap &m) { return CastMovieModel::fromJson(m); });
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    if (!error.isEmpty()) {
        log().fine(QStringLiteral("movies of a cast member not found: ") + error);
        movies.clear();
    }
    co_return movies;
}
