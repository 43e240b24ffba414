// Player helpers: subtitle style settings and the time texts of the control bar.
#include "repositories/util/util_repository.h"

#include "repositories/storage/storage_keys.h"
#include "repositories/storage/storage_repository.h"

namespace {

constexpr double kDefaultSubtitleSize = 20.0;
constexpr quint32 kDefaultSubtitleColor = 0xFFFFFFFFu;      // opaque white
constexpr quint32 kDefaultSubtitleBackground = 0x61000000u; // black at 38 %

} // namespace

bool UtilRepository::getSubtitleEnabled() const
{
    const QString value = m_storage.getCoreData(QString::fromLatin1(StorageKeys::subtitleEnabled));
    // An empty value (never set) counts as on; any value other than "1", such as "0" or "true",
    // counts as off.
    return value.isEmpty() || value == QLatin1String("1");
}

double UtilRepository::getSubtitleSize() const
{
    const QString value = m_storage.getCoreData(QString::fromLatin1(StorageKeys::subtitleSize));
    bool ok = false;
    // Trimming lets " 24 " read as 24.
    const double size = value.trimmed().toDouble(&ok);
    // A size that is not a positive number (never written by the settings
    // screen) falls back to the default rather than hiding the text.
    return ok && size > 0 ? size : kDefaultSubtitleSize;
}

QColor UtilRepository::getSubtitleColor(bool background) const
{
    const QString value = m_storage.getCoreData(QString::fromLatin1(
        background ? StorageKeys::subtitleBackgroundColor : StorageKeys::subtitleColor));
    bool ok = false;
    const qlonglong argb = value.trimmed().toLongLong(&ok);
    // The stored value is a decimal ARGB number: "4294967295" is opaque white. A negative value,
    // anything above 32 bits or a non-number falls back to the default for the requested kind.
    const quint32 rgba = ok && argb >= 0 && argb <= 0xFFFFFFFFLL
                             ? quint32(argb)
                             : (background ? kDefaultSubtitleBackground : kDefaultSubtitleColor);
    return QColor::fromRgba(rgba);
}

QString UtilRepository::getTimeFormat() const
{
    // Only an exact "24-hour" picks the 24-hour pattern; an empty or any other value gives the
    // 12-hour one.
    return m_storage.getCoreData(QString::fromLatin1(StorageKeys::timeFormat)) == QLatin1String("24-hour")
               ? QStringLiteral("HH:mm")
               : QStringLiteral("hh:mm a");
}

QString UtilRepository::getTimeStrFromSeconds(qint64 seconds)
{
    // Negative input is clamped, so -5 gives "00 : 00".
    if (seconds < 0)
        seconds = 0;
    // 3725 s gives 1 h, 2 min, 5 s, so "01 : 02 : 05"; 125 s gives "02 : 05". The width of 2 pads
    // but never cuts, so 100 hours shows as "100".
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds % 3600) / 60;
    const qint64 secs = seconds % 60;
    const auto two = [](qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    if (hours == 0)
        return two(minutes) + QStringLiteral(" : ") + two(secs);
    return two(hours) + QStringLiteral(" : ") + two(minutes) + QStringLiteral(" : ") + two(secs);
}
