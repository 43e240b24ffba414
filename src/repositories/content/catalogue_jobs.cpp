#include "repositories/content/catalogue_jobs.h"

#include "logger_setup.h"
#include "repositories/content/cache/json_string.h"
#include "repositories/content/m3u/m3u_parser.h"
#include "repositories/storage/key_value_store.h"

namespace CatalogueJobs {

namespace {

template <typename Text>
XtreamListResult parseListSafely(XtreamList which, Text text, const CatalogueMarks &marks,
                                 const VirtualTitles &titles)
{
    try {
        return parseXtreamList(which, text, marks, titles);
    } catch (const std::exception &e) {
        XtreamListResult failed;
        failed.error = QString::fromUtf8(e.what());
        return failed;
    }
}

void printM3uError(qsizetype position, const QString &why)
{
    vlog::diagnostic(m3uErrorLine(position, why));
}

// An empty playlist is still a playlist; anything else without entries (an
// error page, random bytes, a list cut short before its first entry) is not.
bool looksLikeM3u(const QByteArray &body)
{
    QByteArrayView head(body);
    if (head.startsWith("\xEF\xBB\xBF"))
        head = head.sliced(3);
    return head.trimmed().startsWith("#EXTM3U");
}

// A hostile list could skip millions of entries: only the first are printed
// one by one.
void parseAndReport(const auto &text, const CatalogueMarks &marks, const VirtualTitles &titles,
                    M3uAnswer &out)
{
    M3uParseStats stats;
    out.catalogue = parseM3uText(text, marks, titles, &stats, printM3uError);
    out.guideUrls = stats.guideUrls;
    if (stats.skipped > kM3uDiagnosticLines)
        vlog::diagnostic(m3uErrorSummary(stats.skipped - kM3uDiagnosticLines));
}

} // namespace

ListAnswer parseFetchedList(XtreamList which, const QByteArray &body, const CatalogueMarks &marks,
                            const VirtualTitles &titles)
{
    ListAnswer parsed{parseListSafely(which, QByteArrayView(body), marks, titles), {}};
    // The answer itself is kept, not a copy (the store replaces bad UTF-8).
    if (parsed.result.built && parsed.result.size > 0)
        parsed.text = body;
    return parsed;
}

XtreamListResult parseCachedList(XtreamList which, const std::shared_ptr<KeyValueStore> &store,
                                 const QString &key, const CatalogueMarks &marks,
                                 const VirtualTitles &titles)
{
    try {
        // Read as the UTF-8 the file keeps: the parse wants UTF-8, so a
        // UTF-16 copy would only be encoded back again, element by element.
        const QByteArray cached =
            store ? store->readStoredUtf8(key).value_or(QByteArray()) : QByteArray();
        return parseListSafely(which, QByteArrayView(cached), marks, titles);
    } catch (const std::exception &e) {
        XtreamListResult failed;
        failed.error = QString::fromUtf8(e.what());
        return failed;
    }
}

M3uAnswer parseFetchedM3u(const QByteArray &body, const CatalogueMarks &marks,
                          const VirtualTitles &titles)
{
    M3uAnswer r;
    try {
        parseAndReport(body, marks, titles, r);
        // Only a download that reads as a playlist is kept for later loads, and
        // only when it ends a line: a chunked answer cut mid-line is not always
        // reported as cut.
        if (!r.catalogue.isEmpty() && (body.endsWith('\n') || body.endsWith('\r'))) {
            r.literal = body.isValidUtf8() ? JsonString::encodeUtf8(body)
                                           : JsonString::encode(QString::fromUtf8(body)).toUtf8();
        }
        else if (!looksLikeM3u(body))
            r.catalogue.failure = QStringLiteral("the answer is not an M3U playlist");
    } catch (const std::exception &e) {
        r = M3uAnswer();
        r.catalogue.failure = QString::fromUtf8(e.what());
    }
    return r;
}

M3uAnswer parseCachedM3u(const std::shared_ptr<KeyValueStore> &store, const QString &key,
                         const CatalogueMarks &marks, const VirtualTitles &titles)
{
    M3uAnswer r;
    try {
        if (!store)
            return r;
        // Decoded straight to UTF-8, which the records then point into as
        // they do into a downloaded list.
        if (const auto text = JsonString::decodeUtf8(store->readStoredUtf8(key).value_or(QByteArray()))) {
            parseAndReport(*text, marks, titles, r);
        } else if (const auto wide = JsonString::decode(store->readStoredText(key).value_or(QString()))) {
            parseAndReport(QStringView(*wide), marks, titles, r);
        }
    } catch (const std::exception &e) {
        // The caller falls back to an empty catalogue, as with no copy at all.
        vlog::Logger::get(QStringLiteral("ContentRepository"))
            .fine(QStringLiteral("cached M3U copy unreadable: %1").arg(QString::fromUtf8(e.what())));
        r = M3uAnswer();
    }
    return r;
}

} // namespace CatalogueJobs
