#include "models/text_pack.h"

#include <cstring>

namespace {
// 64 KiB blocks; a text longer than a sixteenth of one gets its own.
constexpr qsizetype kBlockChars = 32 * 1024;
constexpr qsizetype kLongest = kBlockChars / 16;
} // namespace

char16_t *TextPack::room(qsizetype size)
{
    if (size > kLongest)
        return nullptr;
    if (!m_block.d_ptr() || m_used + size + 1 > m_capacity) {
        m_block = QString::DataPointer(QTypedArrayData<char16_t>::allocate(kBlockChars), 0);
        m_used = 0;
        m_capacity = m_block.constAllocatedCapacity();
    }
    return m_block.data() + m_used;
}

QString TextPack::take(char16_t *at, qsizetype size)
{
    at[size] = u'\0';
    m_used += size + 1;
    m_block.ref();
    return QString(QString::DataPointer(m_block.d_ptr(), at, size));
}

QString TextPack::add(QStringView text)
{
    if (text.isEmpty())
        return QString(text.isNull() ? QString() : QStringLiteral(""));
    char16_t *at = room(text.size());
    if (!at)
        return text.toString();
    std::memcpy(at, text.utf16(), std::size_t(text.size()) * sizeof(char16_t));
    return take(at, text.size());
}

QString TextPack::add(QByteArrayView utf8)
{
    if (utf8.isEmpty())
        return QString(utf8.isNull() ? QString() : QStringLiteral(""));
    // UTF-8 never takes fewer bytes than UTF-16 takes units.
    char16_t *at = room(utf8.size());
    if (!at)
        return QString::fromUtf8(utf8);
    // Most texts of a list are ASCII, which only needs widening.
    QStringDecoder &decoder =
        QtPrivate::isAscii(QLatin1StringView(utf8.data(), utf8.size())) ? m_latin1 : m_utf8;
    const QChar *end = decoder.appendToBuffer(reinterpret_cast<QChar *>(at), utf8);
    return take(at, qsizetype(reinterpret_cast<const char16_t *>(end) - at));
}

void TextPack::repack(QString &text)
{
    if (text.isEmpty() || text.data_ptr().isShared())
        return;
    text = add(QStringView(text));
}
