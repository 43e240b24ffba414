#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>
#include <stdexcept>

// A transport text that cannot be taken apart: a marker outside the alphabet,
// a text too short for its markers and head, or a body that is not base64,
// UTF-8 or JSON. Also thrown for encoding arguments out of range.
class DataEncodeError : public std::runtime_error {
public:
    explicit DataEncodeError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// Turns JSON texts into the scrambled transport text of the device service and back.
//
// Transport text: base64 head, filler, base64 tail, position marker, length
// marker. Head and tail together are the standard base64 of the JSON text's
// UTF-8 bytes, cut after `position` characters; the markers are the alphabet
// characters at the position and at the filler length. No key is involved:
// the receiver needs only the alphabet (transport_alphabet.h).
class DataEncodeRepository {
public:
    static constexpr int minPosition = 2;
    static constexpr int maxPosition = 43;
    static constexpr int maxFillerLength = 61;

    DataEncodeRepository() = default;

    // Encodes with a random position (2..43) and a random filler of 0..61
    // alphabet characters. For a base64 text shorter than 44 characters the
    // position is drawn from 2..length-1 instead, so the tail is never empty
    // and the message always comes back out. Throws DataEncodeError for an
    // empty text (there is nothing to carry).
    QString customEncode(const QString &json) const;

    // The same with the random draws given. Throws DataEncodeError when the
    // position is outside 2..43 or leaves an empty tail, when the filler is
    // longer than 61 or holds a character outside the alphabet.
    static QString customEncode(const QString &json, int position, const QString &filler);

    // The JSON value carried by a transport text; nothing when the head or the
    // tail is empty (an answer without data) or when the value is JSON null.
    // Throws DataEncodeError for a malformed text.
    std::optional<QJsonValue> customDecode(const QString &transport) const;

    // `count` characters, each drawn uniformly and independently from the
    // alphabet by a freshly and unpredictably seeded generator. Empty for
    // count <= 0.
    QString randomString(int count) const;
};
