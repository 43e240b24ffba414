/*
 * Carries a JSON text as the base64 of its UTF-8 bytes, split after a position, with alphabet
 * filler put in at the cut and two alphabet markers (position, filler length) added at the end.
 * Decoding reads the markers from the end, drops the filler, joins head and tail again, and checks
 * base64, then UTF-8, then JSON, throwing DataEncodeError at the first step that fails. The random
 * overload only draws the position and filler and hands them to the static overload, which does
 * the checks and builds the text.
 */
#include "repositories/data_encode/data_encode_repository.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRandomGenerator>
#include <QStringDecoder>

#include "repositories/data_encode/transport_alphabet.h"

namespace {

// Callers keep the index within 0..61: a bounded(62) draw, a position of at most 43 or a filler
// length of at most 61.
QChar alphabetAt(int index)
{
    return QLatin1Char(TransportAlphabet::chars[index]);
}

int alphabetIndex(QChar c)
{
    // Non-ASCII is rejected before narrowing to char, so a character such as U+0135 cannot be cut
    // down onto an alphabet character.
    if (c.unicode() > 0x7f)
        return -1;
    return TransportAlphabet::indexOf(char(c.unicode()));
}

bool isBase64Char(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '+'
        || u == '/';
}

// Standard, padded base64 only: Qt's decoder on its own also takes unpadded
// and url-safe texts, which the device service never sends.
QByteArray decodeBase64(const QString &text)
{
    // Padded base64 comes in blocks of four, so a 5-character body fails here before any scan.
    if (text.size() % 4 != 0)
        throw DataEncodeError(QStringLiteral("the body is not base64 (length %1)").arg(text.size()));
    qsizetype end = text.size();
    int padding = 0;
    // At most two '=' are stripped; a third stays and then fails the character check below.
    while (end > 0 && text.at(end - 1) == QLatin1Char('=') && padding < 2) {
        --end;
        ++padding;
    }
    for (qsizetype i = 0; i < end; ++i) {
        if (!isBase64Char(text.at(i)))
            throw DataEncodeError(
                QStringLiteral("the body is not base64 (character at %1)").arg(i));
    }
    // Every character has been checked as ASCII, so the Latin-1 conversion loses nothing.
    auto result = QByteArray::fromBase64Encoding(text.toLatin1(),
                                                 QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        throw DataEncodeError(QStringLiteral("the body is not base64"));
    return result.decoded;
}

QString decodeUtf8(const QByteArray &bytes)
{
    // Stateless, so a UTF-8 sequence cut off at the end counts as an error instead of being held
    // back for a later call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw DataEncodeError(QStringLiteral("the body is not UTF-8"));
    return text;
}

// QJsonDocument takes only objects and arrays at the top, while the body may be
// any JSON value: parse it as the only element of an array.
QJsonValue parseJsonValue(const QString &text)
{
    QJsonParseError error;
    // A body "42" parses as [42]; a body "1,2" parses as two elements and is refused as "not one
    // value".
    const QString wrapped = QLatin1Char('[') + text + QLatin1Char(']');
    const QJsonDocument doc = QJsonDocument::fromJson(wrapped.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        throw DataEncodeError(QStringLiteral("the body is not JSON: %1")
                                  .arg(error.error != QJsonParseError::NoError
                                           ? error.errorString()
                                           : QStringLiteral("not one value")));
    return doc.array().at(0);
}

} // namespace

QString DataEncodeRepository::randomString(int count) const
{
    if (count <= 0)
        return {};
    // Each call seeds its own generator, so no state is shared between calls.
    QRandomGenerator rng = QRandomGenerator::securelySeeded();
    QString result;
    result.reserve(count);
    for (int i = 0; i < count; ++i)
        result.append(alphabetAt(int(rng.bounded(TransportAlphabet::size))));
    return result;
}

QString DataEncodeRepository::customEncode(const QString &json) const
{
    // Example: the JSON "{}" is 2 bytes, whose base64 "e30=" has 4 characters; highest is then
    // min(43, 3) = 3, so the position is 2 or 3.
    const qsizetype base64Length = json.toUtf8().toBase64().size();
    if (base64Length == 0)
        throw DataEncodeError(QStringLiteral("nothing to encode"));
    // Base64 texts come in blocks of four, so a non-empty one always leaves
    // room for a position of at least 2 with a tail after it.
    const int highest = int(std::min<qsizetype>(maxPosition, base64Length - 1));

    QRandomGenerator positionRng = QRandomGenerator::securelySeeded();
    // bounded(n) yields 0..n-1, so the position lands in minPosition..highest, both ends included.
    const int position = int(positionRng.bounded(highest - minPosition + 1)) + minPosition;
    QRandomGenerator lengthRng = QRandomGenerator::securelySeeded();
    // The filler length is drawn from 0..61; a length of 0 adds no filler, only the markers.
    const int fillerLength = int(lengthRng.bounded(maxFillerLength + 1));
    return customEncode(json, position, randomString(fillerLength));
}

QString DataEncodeRepository::customEncode(const QString &json, int position,
                                           const QString &filler)
{
    const QString base64 = QString::fromLatin1(json.toUtf8().toBase64());
    if (position < minPosition || position > maxPosition)
        throw DataEncodeError(QStringLiteral("position %1 is outside %2..%3")
                                  .arg(position)
                                  .arg(minPosition)
                                  .arg(maxPosition));
    // A position below the body size leaves at least one tail character, which customDecode needs
    // in order to return a value.
    if (position >= base64.size())
        throw DataEncodeError(QStringLiteral("position %1 leaves no tail of a %2-character body")
                                  .arg(position)
                                  .arg(base64.size()));
    if (filler.size() > maxFillerLength)
        throw DataEncodeError(QStringLiteral("filler of %1 characters is longer than %2")
                                  .arg(filler.size())
                                  .arg(maxFillerLength));
    for (QChar c : filler) {
        if (alphabetIndex(c) < 0)
            throw DataEncodeError(QStringLiteral("filler character outside the alphabet"));
    }

    QString result;
    result.reserve(base64.size() + filler.size() + 2);
    result.append(QStringView(base64).left(position));
    result.append(filler);
    result.append(QStringView(base64).mid(position));
    // Both markers fit the 62-character alphabet: the position is at most 43 and the filler length
    // at most 61.
    result.append(alphabetAt(position));
    result.append(alphabetAt(int(filler.size())));
    return result;
}

std::optional<QJsonValue> DataEncodeRepository::customDecode(const QString &transport) const
{
    const qsizetype length = transport.size();
    if (length < 2)
        throw DataEncodeError(QStringLiteral("the text is shorter than its two markers"));
    const int position = alphabetIndex(transport.at(length - 2));
    const int fillerLength = alphabetIndex(transport.at(length - 1));
    if (position < 0 || fillerLength < 0)
        throw DataEncodeError(QStringLiteral("a marker is not an alphabet character"));

    const QStringView body = QStringView(transport).left(length - 2);
    // A position equal to the body size passes here and yields an empty tail, so the result is
    // nothing rather than an error.
    if (position > body.size())
        throw DataEncodeError(QStringLiteral("the text is shorter than its head (%1 of %2)")
                                  .arg(body.size())
                                  .arg(position));
    const QStringView head = body.left(position);
    const qsizetype tailStart = qsizetype(position) + fillerLength;
    // When the filler runs to the end of the body or past it, the tail is empty.
    const QStringView tail = tailStart < body.size() ? body.mid(tailStart) : QStringView();
    // An empty head comes from a position marker of index 0, which customEncode never writes.
    if (head.isEmpty() || tail.isEmpty())
        return std::nullopt;

    const QJsonValue value =
        parseJsonValue(decodeUtf8(decodeBase64(head.toString() + tail.toString())));
    // JSON null is reported as nothing, the same as an answer without data.
    if (value.isNull())
        return std::nullopt;
    return value;
}
