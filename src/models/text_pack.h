#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <QStringView>

// Packs the short texts of a large list into shared blocks. A QString of its
// own costs an allocation with a header and rounding, often more than its
// characters; packed, each text costs its characters and a terminator, and
// stays an ordinary QString (it copies itself away on the first change). A
// block is freed when the last text in it goes, so a text kept after its list
// is gone keeps its block: packs are for lists that live and die together.
// One pack per thread; the texts it makes go anywhere.
class TextPack {
public:
    TextPack() = default;
    TextPack(const TextPack &) = delete;
    TextPack &operator=(const TextPack &) = delete;

    QString add(QStringView text);
    QString add(QByteArrayView utf8);

    // Replaces a text that nothing else holds by its packed copy; a shared
    // text (one string for many records), a literal or an empty one stays.
    void repack(QString &text);

private:
    char16_t *room(qsizetype size);
    QString take(char16_t *at, qsizetype size);

    QString::DataPointer m_block;
    qsizetype m_used = 0;
    qsizetype m_capacity = 0;
    // Each text decoded on its own, as QString::fromUtf8 does.
    QStringDecoder m_utf8{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
    QStringDecoder m_latin1{QStringDecoder::Latin1, QStringDecoder::Flag::Stateless};
};
