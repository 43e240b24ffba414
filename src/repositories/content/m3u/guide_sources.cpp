/*
 * Stores the guide addresses the user adds to a playlist in the storage repository's core data,
 * under one key per playlist address. write joins the addresses with line breaks, and read splits
 * them again through parse, which also checks text typed by the user. Blank playlist addresses
 * have no list: read gives nothing and write does nothing.
 */
#include "repositories/content/m3u/guide_sources.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QUrl>

#include "repositories/storage/storage_keys.h"
#include "repositories/storage/storage_repository.h"

namespace GuideSources {

QString keyOf(const QString &playlistUrl)
{
    // The address is trimmed before hashing, so addresses that differ only in surrounding blanks
    // share one list.
    const QByteArray digest =
        QCryptographicHash::hash(playlistUrl.trimmed().toUtf8(), QCryptographicHash::Sha1).toHex();
    // The key is the guideSources prefix, a dash and the first 16 hex digits of the SHA-1 digest.
    return QString::fromLatin1(StorageKeys::guideSources) + QLatin1Char('-') + QString::fromLatin1(digest.left(16));
}

QStringList read(const StorageRepository &storage, const QString &playlistUrl)
{
    if (playlistUrl.trimmed().isEmpty())
        return {};
    // A storage error reads as an empty list, not as a failure.
    try {
        return parse(storage.getCoreData(keyOf(playlistUrl)));
    } catch (const std::exception &) {
        return {};
    }
}

void write(StorageRepository &storage, const QString &playlistUrl, const QStringList &urls)
{
    if (playlistUrl.trimmed().isEmpty())
        return;
    const QString key = keyOf(playlistUrl);
    const QString value = urls.join(QLatin1Char('\n'));
    // Writes only when the joined text differs from the stored one, so saving an unchanged list
    // touches nothing.
    if (storage.getCoreData(key) != value)
        storage.saveCoreData(key, value);
}

QStringList parse(const QString &text, bool *ok)
{
    // Any run of whitespace or commas separates two addresses, so "a, b\nc" gives three parts.
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    QStringList out;
    bool good = true;
    for (const QString &part : text.split(separators, Qt::SkipEmptyParts)) {
        const QUrl url(part, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        // An invalid part, a part with no host, or a part whose scheme is not http or https is
        // dropped and clears `good`, but the parts after it are still read.
        if (!url.isValid() || url.host().isEmpty()
            || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
            good = false;
            continue;
        }
        // Duplicates are compared as exact text, and only the first occurrence keeps its place.
        if (!out.contains(part))
            out << part;
    }
    if (ok)
        *ok = good;
    return out;
}

} // namespace GuideSources
