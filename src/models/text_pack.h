#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <QStringView>

#include "models/utf8_text.h"

// Packs the short texts of a large list into shared blocks. A QString of its
// own costs an allocation with a header and rounding, often more than its
// characters; packed, each text costs its characters and a terminator, and
// stays an ordinary QString (it copies itself away on the first change).
// UTF-8 texts (Utf8Text) go into blocks of their own, likewise. A block is
// freed when the last text in it goes, so a text kept after its list is gone
// keeps its block: packs are for lists that live and die together. One pack
// per thread; the texts it makes go anywhere.
class TextPack {
public:
    TextPack() = default;
    TextPack(const TextPack &) = delete;
    TextPack &operator=(const TextPack &) = delete;

    QString add(QStringView text);
    QString add(QByteArrayView utf8);
    Utf8Text addUtf8(QByteArrayView utf8);
    Utf8Text addUtf8(QStringView text);

    // Replaces a text that nothing else holds by its packed copy; a shared
    // text (one string for many records), a literal or an empty one stays.
    void repack(QString &text);
    void repack(Utf8Text &text);

private:
    // The block being filled, for one kind of character.
    template <typename T>
    struct Block {
        QArrayDataPointer<T> data;
        qsizetype used = 0;
        qsizetype capacity = 0;
        // Room for `size` units and a terminator, or null for a long text.
        T *room(qsizetype size);
        QArrayDataPointer<T> take(T *at, qsizetype size);
    };
    Block<char16_t> m_utf16;
    Block<char> m_utf8Block;
    // Each text decoded on its own, as QString::fromUtf8 does.
    QStringDecoder m_utf8{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
    QStringDecoder m_latin1{QStringDecoder::Latin1, QStringDecoder::Flag::Stateless};
};
