/*
 * Builds and parses resume entries "key-fraction"; find walks the list in order and returns the
 * first match, so a later entry with the same key is never read.
 */
#include "repositories/storage/resume_entry.h"

namespace ResumeEntry {

QString make(const QString &key, double progress)
{
    // The fraction always gets two decimals, so 0.4 becomes "42-0.40".
    return key + QLatin1Char('-') + QString::number(progress, 'f', 2);
}

QString keyOf(const QString &entry)
{
    return entry.section(QLatin1Char('-'), 0, 0);
}

double progressOf(const QString &entry)
{
    return entry.section(QLatin1Char('-'), -1).toDouble();
}

double find(const QStringList &entries, const QString &key)
{
    for (const QString &entry : entries)
        if (keyOf(entry) == key)
            return progressOf(entry);
    return 0.0;
}

} // namespace ResumeEntry
