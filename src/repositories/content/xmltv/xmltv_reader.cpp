/*
 * Turns the bytes of an XMLTV document into a guide. XmltvPieces yields the document in pieces,
 * inflating gzip (including several members) or xz as needed, and XmltvReader feeds those pieces
 * to an expat parser whose callbacks fill `guide`. m_depth tracks nesting: depth 1 must be tv,
 * depth 2 holds channel and programme elements, and depth 3 their display-name, title, sub-title
 * and desc children. Programme texts go straight into the guide's last text buffer as offset and
 * size, while display names collect in m_name and become strings when their element ends. Sorting
 * and filling in stop times are left to the guide's finish().
 */
#include "repositories/content/xmltv/xmltv_reader.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {

// The shortest programme element that can be shown (channel, start, a title).
constexpr quint64 kSmallestProgramme = 64;

// Large buffers that fill up page by page: on Linux the kernel may back them
// with huge pages, which spares hundreds of page faults per megabyte written.
void adviseHugePages(void *data, std::size_t bytes)
{
#ifdef __linux__
    // Rounds the start up and the end down to 2 MiB boundaries, so only whole huge pages inside
    // the buffer are advised. For a 3 MiB buffer at 1 MiB, only 2–4 MiB is advised; a buffer
    // spanning no whole page is left alone.
    constexpr std::uintptr_t kHuge = std::uintptr_t(2) << 20;
    const auto from = (reinterpret_cast<std::uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    const auto to = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kHuge - 1);
    if (to > from)
        madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
#else
    Q_UNUSED(data);
    Q_UNUSED(bytes);
#endif
}

// Expat passes attributes as name/value pairs followed by a null; this returns the value, or
// nullptr when the key is absent.
const char *attribute(const XML_Char **attributes, const char *key)
{
    for (int i = 0; attributes[i]; i += 2)
        if (std::strcmp(attributes[i], key) == 0)
            return attributes[i + 1];
    return nullptr;
}

// The cast matters: passing a negative char, such as a UTF-8 byte, to isspace is undefined.
bool space(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

} // namespace

// The format is chosen from the magic bytes, and each decoder is given the whole input at once.
// m_started records whether a decoder must be ended. When setup fails, m_error is set and next()
// returns false from then on.
XmltvPieces::XmltvPieces(QByteArrayView data) : m_data(data), m_gzip(isGzip(data)), m_xz(isXz(data))
{
    if (m_xz) {
        // LZMA_CONCATENATED lets several xz streams follow one another.
        if (lzma_stream_decoder(&m_lzma, UINT64_MAX, LZMA_CONCATENATED) != LZMA_OK) {
            m_error = QStringLiteral("cannot start decompression");
            return;
        }
        m_started = true;
        m_lzma.next_in = reinterpret_cast<const uint8_t *>(data.data());
        m_lzma.avail_in = std::size_t(data.size());
        m_out.resize(kPiece);
        return;
    }
    if (!m_gzip)
        return;
    if (inflateInit2(&m_z, 16 + MAX_WBITS) != Z_OK) {
        m_error = QStringLiteral("cannot start decompression");
        return;
    }
    m_started = true;
    m_z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    m_z.avail_in = uInt(data.size());
    m_out.resize(kPiece);
}

XmltvPieces::~XmltvPieces()
{
    if (m_started && m_xz)
        lzma_end(&m_lzma);
    else if (m_started)
        inflateEnd(&m_z);
}

bool XmltvPieces::isXz(QByteArrayView data)
{
    return data.size() >= 6 && std::memcmp(data.data(), "\xFD" "7zXZ\0", 6) == 0;
}

bool XmltvPieces::isGzip(QByteArrayView data)
{
    return data.size() >= 2 && quint8(data[0]) == 0x1f && quint8(data[1]) == 0x8b;
}

// Gives a size estimate used for reservations and for choosing to split. Plain data returns its
// own size.
quint64 XmltvPieces::sizeHint() const
{
    const auto size = quint64(m_data.size());
    if (m_xz) {
        // The last stream's index records its decompressed size.
        quint64 total = 0;
        if (size >= 2 * LZMA_STREAM_HEADER_SIZE) {
            const auto *end = reinterpret_cast<const uint8_t *>(m_data.data()) + size;
            lzma_stream_flags footer;
            if (lzma_stream_footer_decode(&footer, end - LZMA_STREAM_HEADER_SIZE) == LZMA_OK
                && footer.backward_size + LZMA_STREAM_HEADER_SIZE * 2 <= size) {
                lzma_index *index = nullptr;
                uint64_t memlimit = UINT64_MAX;
                std::size_t pos = 0;
                const uint8_t *at = end - LZMA_STREAM_HEADER_SIZE - footer.backward_size;
                if (lzma_index_buffer_decode(&index, &memlimit, nullptr, at, &pos,
                                             std::size_t(footer.backward_size)) == LZMA_OK) {
                    total = lzma_index_uncompressed_size(index);
                    lzma_index_end(index, nullptr);
                }
            }
        }
        // Clamps to between 1x and 64x the compressed size, so a missing or implausible index
        // still gives a usable hint.
        return std::clamp<quint64>(total, size, 64 * size);
    }
    if (!m_gzip || size < 4)
        return size;
    // The gzip trailer ends with the inflated size as a little-endian 32-bit value, modulo 2^32.
    // The clamp to 1x–16x keeps a wrapped or bogus value bounded.
    const auto tail = reinterpret_cast<const uchar *>(m_data.data() + size - 4);
    const quint64 inflated = quint64(tail[0]) | quint64(tail[1]) << 8 | quint64(tail[2]) << 16
                             | quint64(tail[3]) << 24;
    return std::clamp<quint64>(inflated, size, 16 * size);
}

// Each call yields at most kPiece bytes. A compressed piece points into m_out and is overwritten
// by the next call. Plain input is sliced directly, and empty input gives one empty piece marked
// last.
bool XmltvPieces::next(QByteArrayView *piece, bool *last)
{
    if (!m_error.isEmpty())
        return false;
    if (m_xz) {
        m_lzma.next_out = reinterpret_cast<uint8_t *>(m_out.data());
        m_lzma.avail_out = m_out.size();
        // LZMA_FINISH is requested only once all input is consumed.
        const lzma_ret status = lzma_code(&m_lzma, m_lzma.avail_in == 0 ? LZMA_FINISH : LZMA_RUN);
        const std::size_t produced = m_out.size() - m_lzma.avail_out;
        *last = status == LZMA_STREAM_END;
        if (status != LZMA_OK && status != LZMA_STREAM_END) {
            m_error = QStringLiteral("the compressed guide is damaged or cut short");
            return false;
        }
        *piece = QByteArrayView(m_out.data(), qsizetype(produced));
        return true;
    }
    if (!m_gzip) {
        const qsizetype part = std::min(m_data.size() - m_at, kPiece);
        *piece = m_data.sliced(m_at, part);
        m_at += part;
        *last = m_at == m_data.size();
        return true;
    }
    m_z.next_out = reinterpret_cast<Bytef *>(m_out.data());
    m_z.avail_out = uInt(m_out.size());
    const int status = inflate(&m_z, Z_NO_FLUSH);
    const std::size_t produced = m_out.size() - m_z.avail_out;
    *last = false;
    // Concatenated gzip members: when a member ends with input left over, the stream is reset to
    // read the next one, and *last is set only after the final member.
    if (status == Z_STREAM_END && m_z.avail_in > 0) {
        inflateReset(&m_z);
    } else if (status == Z_STREAM_END) {
        *last = true;
    } else if (status != Z_OK) {
        m_error = QStringLiteral("the compressed guide is damaged or cut short");
        return false;
    } else if (produced == 0 && m_z.avail_in == 0) {
        m_error = QStringLiteral("the compressed guide is cut short");
        return false;
    }
    *piece = QByteArrayView(m_out.data(), qsizetype(produced));
    return true;
}

XmltvReader::XmltvReader()
{
    m_parser = XML_ParserCreate(nullptr);
    XML_SetUserData(m_parser, this);
    XML_SetElementHandler(m_parser, &XmltvReader::onStart, &XmltvReader::onEnd);
    XML_SetCharacterDataHandler(m_parser, &XmltvReader::onText);
}

XmltvReader::~XmltvReader()
{
    XML_ParserFree(m_parser);
}

// Expat copies what it is given into its own buffer before reading it:
// pieces that stay in the cache cost almost nothing.
bool XmltvReader::feed(QByteArrayView data, bool last)
{
    // Splits the data into kPiece chunks; only the last chunk of a call made with `last` is marked
    // final to expat.
    do {
        const auto part = std::min(data.size(), XmltvPieces::kPiece);
        const bool final = last && part == data.size();
        if (XML_Parse(m_parser, data.data(), int(part), final) != XML_STATUS_OK) {
            // When fail() stopped the parser, its reason is already set and is kept in place of
            // expat's own message.
            if (m_error.isEmpty())
                m_error = QStringLiteral("%1 at line %2")
                              .arg(QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(m_parser))))
                              .arg(XML_GetCurrentLineNumber(m_parser));
            return false;
        }
        data = data.sliced(part);
    } while (!data.isEmpty());
    return true;
}

// Stopping the parser makes the current XML_Parse return an error, so feed() returns false.
void XmltvReader::fail(const QString &why)
{
    if (m_error.isEmpty())
        m_error = why;
    XML_StopParser(m_parser, XML_FALSE);
}

// Capped at kMaxTextBytes. Programmes are reserved on the assumption that each takes at least 64
// bytes of XML, so 64 MiB reserves 1,048,576 programmes.
void XmltvReader::reserveFor(quint64 bytes)
{
    bytes = std::min<quint64>(bytes, XmltvGuide::kMaxTextBytes);
    QByteArray &texts = guide.textsToWrite();
    texts.reserve(qsizetype(bytes));
    guide.m_programmes.reserve(std::size_t(bytes / kSmallestProgramme));
    adviseHugePages(texts.data(), std::size_t(texts.capacity()));
    adviseHugePages(guide.m_programmes.data(),
                    guide.m_programmes.capacity() * sizeof(XmltvGuide::Programme));
}

void XMLCALL XmltvReader::onStart(void *self, const XML_Char *name, const XML_Char **attributes)
{
    static_cast<XmltvReader *>(self)->start(name, attributes);
}

void XMLCALL XmltvReader::onEnd(void *self, const XML_Char *)
{
    static_cast<XmltvReader *>(self)->end();
}

// Character data outside a tracked field, such as whitespace between elements, is dropped.
void XMLCALL XmltvReader::onText(void *self, const XML_Char *text, int size)
{
    auto *r = static_cast<XmltvReader *>(self);
    if (r->m_field != Field::none)
        r->text(text, size);
}

// Guides list a channel's programmes one after the other: the last channel
// is looked up without making its id a QString again.
qint32 XmltvReader::channelOf(const char *id)
{
    // Only when the id differs from the previous lookup's, or no lookup was made yet, is it
    // converted and looked up, which may add a channel.
    if (m_lastChannel < 0 || m_lastChannelId != id) {
        m_lastChannelId = id;
        m_lastChannel = guide.channelFor(QString::fromUtf8(id));
    }
    return m_lastChannel;
}

void XmltvReader::start(const char *name, const XML_Char **attributes)
{
    // Every element increments m_depth and end() always decrements it, so depth stays balanced
    // even for skipped elements.
    ++m_depth;
    if (m_depth == 1) {
        if (std::strcmp(name, "tv") != 0)
            fail(QStringLiteral("the document is not an XMLTV guide"));
        return;
    }
    if (m_depth == 2) {
        // Each depth-2 element clears the state, so children of a skipped programme or of an
        // unknown element never attach to an earlier one. A channel without an id keeps -1, and
        // its names are ignored.
        m_inProgramme = false;
        m_channel = -1;
        if (std::strcmp(name, "programme") == 0) {
            startProgramme(attributes);
        } else if (std::strcmp(name, "channel") == 0) {
            const char *id = attribute(attributes, "id");
            if (id && *id)
                m_channel = channelOf(id);
        }
        return;
    }
    if (m_depth != 3)
        return;
    // m_inProgramme is set only after startProgramme() has pushed a programme, so back() is this
    // element's programme.
    if (m_inProgramme) {
        const XmltvGuide::Programme &p = guide.m_programmes.back();
        // Guides repeat titles in several languages: the first one is kept.
        if (std::strcmp(name, "title") == 0 && p.title.size == 0)
            m_field = Field::title;
        else if (std::strcmp(name, "sub-title") == 0 && p.subTitle.size == 0)
            m_field = Field::subTitle;
        else if (std::strcmp(name, "desc") == 0 && p.description.size == 0)
            m_field = Field::description;
        // Marks where this field's text starts in the buffer; text() uses it to drop leading space
        // and keptText() to measure the text.
        m_fieldStart = guide.textsToWrite().size();
    } else if (m_channel >= 0 && std::strcmp(name, "display-name") == 0) {
        m_field = Field::displayName;
        m_name.clear();
    }
}

void XmltvReader::startProgramme(const XML_Char **attributes)
{
    const char *channel = attribute(attributes, "channel");
    const char *start = attribute(attributes, "start");
    const char *stop = attribute(attributes, "stop");
    XmltvGuide::Programme p;
    // A programme without a channel or a start time cannot be shown.
    if (!channel || !*channel || !start || !parseXmltvTime(QByteArrayView(start), &p.start))
        return;
    // An unreadable stop is treated like a missing one, and finish() later supplies it.
    if (!stop || !parseXmltvTime(QByteArrayView(stop), &p.stop))
        p.stop = XmltvGuide::kNoStop;
    p.channel = channelOf(channel);
    if (const char *id = attribute(attributes, "catchup-id"); id && *id) {
        QByteArray &texts = guide.textsToWrite();
        const auto size = qsizetype(std::strlen(id));
        if (guide.textSize() + quint64(size) > XmltvGuide::kMaxTextBytes) {
            fail(QStringLiteral("the guide is too large"));
            return;
        }
        // The offset is global: the last buffer's base plus the position where the id is appended.
        p.catchupId = {quint32(guide.m_textBase.back() + quint64(texts.size())), quint32(size)};
        texts.append(id, size);
    }
    guide.m_programmes.push_back(p);
    m_inProgramme = true;
}

void XmltvReader::text(const char *text, int size)
{
    // Display names collect separately because they become strings rather than Text handles.
    if (m_field == Field::displayName) {
        m_name.append(text, std::size_t(size));
        return;
    }
    QByteArray &texts = guide.textsToWrite();
    // Leading space is never kept (expat may hand a text over in pieces).
    if (texts.size() == m_fieldStart)
        while (size > 0 && space(*text)) {
            // Stripping continues only while nothing of this field has been written yet. For "
            // Hello" split into "  " and "Hello", the first piece is dropped whole and "Hello" is
            // kept.
            ++text;
            --size;
        }
    if (guide.textSize() + quint64(size) > XmltvGuide::kMaxTextBytes) {
        fail(QStringLiteral("the guide is too large"));
        return;
    }
    texts.append(text, size);
}

void XmltvReader::end()
{
    if (m_depth == 3 && m_field == Field::displayName) {
        // Display names are trimmed, and empty or repeated names are dropped.
        const QString name = QString::fromUtf8(m_name.data(), qsizetype(m_name.size())).trimmed();
        QStringList &names = guide.m_channels[std::size_t(m_channel)].names;
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    } else if (m_depth == 3 && m_field != Field::none) {
        XmltvGuide::Programme &p = guide.m_programmes.back();
        const XmltvGuide::Text t = keptText();
        if (m_field == Field::title)
            p.title = t;
        else if (m_field == Field::subTitle)
            p.subTitle = t;
        else
            p.description = t;
    }
    // After the field is reset, a repeated title finds title.size non-zero, so its text is
    // ignored.
    if (m_depth == 3)
        m_field = Field::none;
    --m_depth;
}

// The text just written, without its trailing space.
XmltvGuide::Text XmltvReader::keptText()
{
    // Trailing whitespace is cut from the buffer itself, so it takes up no space. An all-space
    // field ends with size 0, which counts as missing, so a later element of the same name can
    // still fill it.
    QByteArray &texts = guide.textsToWrite();
    qsizetype to = texts.size();
    while (to > m_fieldStart && space(texts.at(to - 1)))
        --to;
    texts.truncate(to);
    return {quint32(guide.m_textBase.back() + quint64(m_fieldStart)), quint32(to - m_fieldStart)};
}
