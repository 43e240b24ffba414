#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// A text kept in UTF-8. Addresses and picture links are most of what a large
// list keeps, nearly always ASCII: in UTF-8 they take half the room of a
// QString, and a text read from a list the program holds anyway can point
// into that list instead of being copied (see `slice`). It reads as a QString
// wherever one is asked for; it never changes once made.
class Utf8Text {
public:
    Utf8Text() = default;
    Utf8Text(const QString &text) : m_bytes(text.toUtf8()) {}
    Utf8Text(QStringView text) : m_bytes(text.toUtf8()) {}

    // A copy of `utf8`.
    static Utf8Text fromUtf8(QByteArrayView utf8);
    // `utf8`, which must lie inside `buffer`, without a copy: the text holds
    // the buffer's bytes until it goes. A buffer that does not own its bytes
    // (made by fromRawData) gives a copy instead.
    static Utf8Text slice(const QByteArray &buffer, QByteArrayView utf8);
    // Bytes already made for this text (a pack's block or a copy).
    static Utf8Text adopt(QByteArray bytes)
    {
        Utf8Text t;
        t.m_bytes = std::move(bytes);
        return t;
    }

    bool isEmpty() const { return m_bytes.isEmpty(); }
    // Not terminated: the bytes may lie inside a larger buffer.
    QByteArrayView utf8() const { return QByteArrayView(m_bytes.constData(), m_bytes.size()); }
    // Whether nothing but this text holds its bytes (a pack may then move them).
    bool ownsBytes() const { return !const_cast<QByteArray &>(m_bytes).data_ptr().isShared(); }

    QString toString() const { return QString::fromUtf8(m_bytes.constData(), m_bytes.size()); }
    operator QString() const { return toString(); }

    friend bool operator==(const Utf8Text &a, const Utf8Text &b) { return a.utf8() == b.utf8(); }
    friend bool operator==(const Utf8Text &a, const QString &b) { return a.toString() == b; }

private:
    QByteArray m_bytes;
};
