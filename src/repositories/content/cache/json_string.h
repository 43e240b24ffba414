#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

// The cache's text form of a whole M3U playlist: one JSON string literal.
// Written and read here alone, so that a literal the cache kept under an older
// build still reads the same.
namespace JsonString {

QString encode(QStringView text);
// Nothing on anything but one well-formed literal (blanks around it allowed).
std::optional<QString> decode(QStringView literal);

// The same over UTF-8, byte for byte what encode() gives once encoded, for a
// text that is valid UTF-8 (a downloaded list is kept without a UTF-16 copy).
QByteArray encodeUtf8(QByteArrayView text);
// Nothing also for an escape of half a surrogate pair, which UTF-8 cannot
// hold (decode() keeps it): the caller reads such a literal with decode().
// The literal's own bytes are reused (given one not shared, no copy is made).
std::optional<QByteArray> decodeUtf8(QByteArray literal);

} // namespace JsonString
