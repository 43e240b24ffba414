/*
 * Turns guide text out of Base64 into UTF-8 text and turns Unix time stamps into local date texts;
 * input that is not valid Base64, or a stamp that is not a whole number, never throws.
 */
#include "repositories/util/util_repository.h"

#include <QByteArray>
#include <QDateTime>

QString UtilRepository::decodeBase64(const QString &text)
{
    const auto decoded = QByteArray::fromBase64Encoding(
        text.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return text;
    return QString::fromUtf8(*decoded);
}

QString UtilRepository::getDateFromStamp(const QString &stamp, const QString &pattern)
{
    bool ok = false;
    const qint64 seconds = stamp.trimmed().toLongLong(&ok);
    if (!ok)
        return {};
    return QDateTime::fromSecsSinceEpoch(seconds).toLocalTime().toString(pattern);
}
