#pragma once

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

} // namespace JsonString
