#include "models/text_pack.h"

#include <cstdint>
#include <cstring>

#include <sys/mman.h>

namespace {
// Blocks start at 64 KiB and grow eightfold up to 16 MiB (64 KiB, 512 KiB,
// 4 MiB, then 16 MiB: little of a large list lies in blocks too small for
// huge pages); a text longer than 4 KiB gets a string of its own.
constexpr qsizetype kFirstBlockBytes = 64 * 1024;
constexpr qsizetype kLastBlockBytes = 16 * 1024 * 1024;
constexpr qsizetype kOwnStringBytes = 4 * 1024;
constexpr qsizetype kBlockHeaders = 64;
constexpr std::uintptr_t kHugePage = 2 * 1024 * 1024;

// Asks for huge pages over the whole huge pages inside a block not yet
// touched (a block of 4 MiB or more: smaller ones hold no whole one, or
// little of one). The block sizes let malloc map each large block on its
// own, a whole number of huge pages long, which the kernel aligns.
void preferHugePages(void *at, qsizetype bytes)
{
    // The block's own headers lie in the page before `at`, the rest of its
    // last page after the end.
    constexpr std::uintptr_t page = 4096;
    const auto from = (std::uintptr_t(at) - page + kHugePage) & ~(kHugePage - 1);
    const auto to = (std::uintptr_t(at) + std::uintptr_t(bytes) + page - 1) & ~(kHugePage - 1);
    if (to <= from || ::madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE) != 0)
        return;
    // Writing the headers already gave the first huge page a small page;
    // the rest of it would follow in small pages unless it is made one.
#ifndef MADV_COLLAPSE
#define MADV_COLLAPSE 25
#endif
    if (from < std::uintptr_t(at))
        ::madvise(reinterpret_cast<void *>(from), kHugePage, MADV_COLLAPSE);
}

// Before each record: its block's header, so the record gives its reference
// back wherever it goes.
constexpr std::size_t kRecordHeader = 16;
} // namespace

template <typename T>
T *TextPack::Block<T>::room(qsizetype size)
{
    if (size > kOwnStringBytes / qsizetype(sizeof(T)))
        return nullptr;
    if (!data.d_ptr() || used + size + 1 > capacity) {
        // UTF-16 blocks stay small: a QString in a block that is changed
        // (appended to) reallocates to its offset in the block plus its size.
        // Byte blocks hold texts that never change (Utf8Text) and records.
        const qsizetype largest = sizeof(T) == 1 ? kLastBlockBytes : kFirstBlockBytes;
        const qsizetype bytes = nextBytes ? nextBytes : kFirstBlockBytes;
        nextBytes = qMin(bytes * 8, largest);
        // A little under the size, so that with malloc's and the array's
        // headers the block is a whole number of pages, which the kernel
        // places on a huge page boundary.
        const qsizetype units = (bytes - kBlockHeaders) / qsizetype(sizeof(T));
        data = QArrayDataPointer<T>(QTypedArrayData<T>::allocate(units), 0);
        used = 0;
        capacity = data.constAllocatedCapacity();
        if (bytes >= 2 * qsizetype(kHugePage))
            preferHugePages(data.data(), capacity * qsizetype(sizeof(T)));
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

void *TextPack::recordRoom(std::size_t bytes)
{
    // Records keep the alignment malloc gives.
    const auto before = std::uintptr_t(m_records.data.data() + m_records.used) % kRecordHeader;
    const qsizetype pad = m_records.data.d_ptr() && before ? qsizetype(kRecordHeader - before) : 0;
    const qsizetype size = qsizetype(kRecordHeader + bytes);
    if (size > kOwnStringBytes) {
        // A large record gets a block of its own, freed with it.
        QArrayDataPointer<char> own(QTypedArrayData<char>::allocate(size + qsizetype(kRecordHeader)), 0);
        char *at = own.data();
        at += (kRecordHeader - std::uintptr_t(at) % kRecordHeader) % kRecordHeader;
        own.ref();
        QArrayData *block = own.d_ptr();
        std::memcpy(at, &block, sizeof block);
        return at + kRecordHeader;
    }
    if (!m_records.data.d_ptr() || m_records.used + pad + size > m_records.capacity) {
        m_records.data = QArrayDataPointer<char>();
        m_records.room(size + qsizetype(kRecordHeader));
    }
    char *at = m_records.data.data() + m_records.used;
    const std::size_t skip = (kRecordHeader - std::uintptr_t(at) % kRecordHeader) % kRecordHeader;
    at += skip;
    m_records.used += qsizetype(skip) + size;
    m_records.data.ref();
    QArrayData *block = m_records.data.d_ptr();
    std::memcpy(at, &block, sizeof block);
    return at + kRecordHeader;
}

void TextPack::releaseRecord(void *at) noexcept
{
    QArrayData *block = nullptr;
    std::memcpy(&block, static_cast<char *>(at) - kRecordHeader, sizeof block);
    if (!block->deref())
        QTypedArrayData<char>::deallocate(block);
}
