#include "models/text_pack.h"

#include <cstring>

namespace {
// 64 KiB blocks; a text longer than a sixteenth of one gets its own.
constexpr qsizetype kBlockBytes = 64 * 1024;
} // namespace

template <typename T>
T *TextPack::Block<T>::room(qsizetype size)
{
    constexpr qsizetype units = kBlockBytes / qsizetype(sizeof(T));
    if (size > units / 16)
        return nullptr;
    if (!data.d_ptr() || used + size + 1 > capacity) {
        data = QArrayDataPointer<T>(QTypedArrayData<T>::allocate(units), 0);
        used = 0;
        capacity = data.constAllocatedCapacity();
    }
    return data.data() + used;
}

template <typename T>
QArrayDataPointer<T> TextPack::Block<T>::take(T *at, qsizetype size)
{
    at[size] = T(0);
    used += size + 1;
    data.ref();
    return QArrayDataPointer<T>(data.d_ptr(), at, size);
}

QString TextPack::add(QStringView text)
{
    if (text.isEmpty())
        return QString(text.isNull() ? QString() : QStringLiteral(""));
    char16_t *at = m_utf16.room(text.size());
    if (!at)
        return text.toString();
    std::memcpy(at, text.utf16(), std::size_t(text.size()) * sizeof(char16_t));
    return QString(m_utf16.take(at, text.size()));
}

QString TextPack::add(QByteArrayView utf8)
{
    if (utf8.isEmpty())
        return QString(utf8.isNull() ? QString() : QStringLiteral(""));
    // UTF-8 never takes fewer bytes than UTF-16 takes units.
    char16_t *at = m_utf16.room(utf8.size());
    if (!at)
        return QString::fromUtf8(utf8);
    // Most texts of a list are ASCII, which only needs widening.
    QStringDecoder &decoder =
        QtPrivate::isAscii(QLatin1StringView(utf8.data(), utf8.size())) ? m_latin1 : m_utf8;
    const QChar *end = decoder.appendToBuffer(reinterpret_cast<QChar *>(at), utf8);
    return QString(m_utf16.take(at, qsizetype(reinterpret_cast<const char16_t *>(end) - at)));
}

Utf8Text TextPack::addUtf8(QByteArrayView utf8)
{
    if (utf8.isEmpty())
        return {};
    char *at = m_utf8Block.room(utf8.size());
    if (!at)
        return Utf8Text::fromUtf8(utf8);
    std::memcpy(at, utf8.data(), std::size_t(utf8.size()));
    return Utf8Text::adopt(QByteArray(m_utf8Block.take(at, utf8.size())));
}

Utf8Text TextPack::addUtf8(QStringView text)
{
    if (text.isEmpty())
        return {};
    // Mostly ASCII: narrowed in place; anything else is encoded on its own first.
    if (!QtPrivate::isAscii(text))
        return addUtf8(QByteArrayView(text.toUtf8()));
    char *at = m_utf8Block.room(text.size());
    if (!at)
        return Utf8Text(text);
    for (qsizetype i = 0; i < text.size(); ++i)
        at[i] = char(text[i].unicode());
    return Utf8Text::adopt(QByteArray(m_utf8Block.take(at, text.size())));
}

void TextPack::repack(QString &text)
{
    if (text.isEmpty() || text.data_ptr().isShared())
        return;
    text = add(QStringView(text));
}

void TextPack::repack(Utf8Text &text)
{
    if (text.isEmpty() || !text.ownsBytes())
        return;
    text = addUtf8(text.utf8());
}
