/*
 * Turns loose provider texts into display values: a 0–10 rating into 0–5 stars, epoch seconds into
 * a local date, and a trailer id into a watch-page address with the id percent-encoded as its "v"
 * value.
 */
#include "views/contents/detail_values.h"

#include <QDateTime>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>

namespace DetailValues {

double starRating(const QString &ratingOutOf10)
{
    bool ok = false;
    const double value = ratingOutOf10.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return 0.0;
    // Example: "7.6" gives 3.8, "12" gives 6 and is clamped to 5.
    return std::clamp(value / 2.0, 0.0, 5.0);
}

QString addedDate(const QString &secondsSinceEpoch)
{
    bool ok = false;
    const qint64 seconds = secondsSinceEpoch.trimmed().toLongLong(&ok);
    if (!ok)
        return {};
    return QDateTime::fromSecsSinceEpoch(seconds).toLocalTime().toString(QStringLiteral("dd/MM/yyyy"));
}

QString trailerPage()
{
    const QString configured = qEnvironmentVariable("VANTIRO_TRAILER_PAGE");
    return configured.isEmpty() ? QStringLiteral("https://www.youtube.com/watch") : configured;
}

QUrl trailerUrl(const QString &videoId)
{
    if (videoId.trimmed().isEmpty())
        return {};
    // The page comes from trailerPage(), which reads the environment on every call.
    QUrl url(trailerPage());
    QUrlQuery query;
    // Encoded by hand: QUrlQuery leaves "&", "=" and "+" of a value as they are.
    query.addQueryItem(QStringLiteral("v"),
                       QString::fromLatin1(QUrl::toPercentEncoding(videoId)));
    url.setQuery(query);
    return url;
}

} // namespace DetailValues
