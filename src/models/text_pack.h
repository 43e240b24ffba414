#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <QStringView>

#include "models/utf8_text.h"

#include <cstddef>
#include <memory>
#include <utility>

// Packs the short texts of a large list into shared blocks. A QString of its
// own costs an allocation with a header and rounding, often more than its
// characters; packed, each text costs its characters and a terminator, and
// stays an ordinary QString (it copies itself away on the first change).
// UTF-8 texts (Utf8Text) go into blocks of their own, likewise. A block is
// freed when the last text in it goes, so a text kept after its list is gone
// keeps its block: packs are for lists that live and die together. One pack
// per thread; the texts it makes go anywhere.
//
// Records can be made in the pack's blocks too (`make`): one allocation of a
// large block for many records instead of one each. The blocks of records
// and UTF-8 texts grow with the pack (64 KiB up to 16 MiB), so a small list
// stays small; a large block asks the kernel for huge pages, which a fresh
// large list otherwise pays for with a page fault every 4 KiB. QString blocks
// stay at 64 KiB (a packed QString that is appended to grows to its offset
// in its block).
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

    // A record made in the pack's blocks; it keeps its block until it goes.
    template <typename T, typename... Args>
    std::shared_ptr<T> make(Args &&...args)
    {
        return std::allocate_shared<T>(RecordAllocator<T>(this), std::forward<Args>(args)...);
    }

private:
    // Room for one record: `bytes` in the current record block, after a
    // header naming the block (which gets one more reference).
    void *recordRoom(std::size_t bytes);
    static void releaseRecord(void *at) noexcept;

    template <typename T>
    struct RecordAllocator {
        using value_type = T;
        TextPack *pack; // only used while the record is made
        explicit RecordAllocator(TextPack *p) : pack(p) {}
        template <typename U>
        RecordAllocator(const RecordAllocator<U> &other) : pack(other.pack) {}
        T *allocate(std::size_t n) { return static_cast<T *>(pack->recordRoom(n * sizeof(T))); }
        void deallocate(T *at, std::size_t) noexcept { releaseRecord(at); }
        template <typename U>
        bool operator==(const RecordAllocator<U> &) const { return true; }
    };

    // The block being filled, for one kind of character.
    template <typename T>
    struct Block {
        QArrayDataPointer<T> data;
        qsizetype used = 0;
        qsizetype capacity = 0;
        qsizetype nextBytes = 0; // the next block's size; grows
        // Room for `size` units and a terminator, or null for a long text.
        T *room(qsizetype size);
        QArrayDataPointer<T> take(T *at, qsizetype size);
    };
    Block<char16_t> m_utf16;
    Block<char> m_utf8Block;
    Block<char> m_records;
    // Each text decoded on its own, as QString::fromUtf8 does.
    QStringDecoder m_utf8{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
    QStringDecoder m_latin1{QStringDecoder::Latin1, QStringDecoder::Flag::Stateless};
};
