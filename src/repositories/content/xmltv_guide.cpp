#include "repositories/content/xmltv_guide.h"

#include <expat.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#ifdef __linux__
#include <sys/mman.h>
#endif

// expat reads the document as a stream of events, so neither the document
// tree nor (for a compressed guide) the whole inflated text is ever in memory:
// only the programmes' texts are kept.

namespace {

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
qint64 daysFromCivil(qint64 y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + qint64(doe) - 719468;
}

bool digits(QByteArrayView text, qsizetype from, qsizetype count, int *value)
{
    if (from + count > text.size())
        return false;
    int v = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    *value = v;
    return true;
}

constexpr quint32 kMaxTexts = 0x7fffffff; // offsets are 32-bit
// The shortest programme element that can be shown (channel, start, a title).
constexpr quint64 kSmallestProgramme = 64;

} // namespace

bool parseXmltvTime(QByteArrayView text, qint64 *seconds)
{
    int year, month, day, hour, minute, second = 0;
    if (!digits(text, 0, 4, &year) || !digits(text, 4, 2, &month) || !digits(text, 6, 2, &day)
        || !digits(text, 8, 2, &hour) || !digits(text, 10, 2, &minute))
        return false;
    qsizetype at = 12;
    if (digits(text, 12, 2, &second))
        at = 14;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return false;
    qint64 t = daysFromCivil(year, unsigned(month), unsigned(day)) * 86400 + hour * 3600
               + minute * 60 + second;
    while (at < text.size() && text[at] == ' ')
        ++at;
    if (at < text.size()) {
        const char sign = text[at];
        int zh, zm;
        if ((sign != '+' && sign != '-') || !digits(text, at + 1, 2, &zh)
            || !digits(text, at + 3, 2, &zm))
            return false;
        const int offset = zh * 3600 + zm * 60;
        t += sign == '+' ? -offset : offset;
    }
    *seconds = t;
    return true;
}

QString XmltvGuide::text(Text t) const
{
    return QString::fromUtf8(m_texts.constData() + t.offset, qsizetype(t.size));
}

qsizetype XmltvGuide::programmesOf(qint32 channel, qsizetype *first) const
{
    if (channel < 0 || std::size_t(channel) + 1 >= m_firstOfChannel.size()) {
        *first = 0;
        return 0;
    }
    *first = m_firstOfChannel[std::size_t(channel)];
    return m_firstOfChannel[std::size_t(channel) + 1] - *first;
}

qint32 XmltvGuide::channelFor(const QString &id)
{
    const auto it = m_channelIndex.constFind(id);
    if (it != m_channelIndex.constEnd())
        return *it;
    const qint32 index = qint32(m_channels.size());
    m_channels.push_back(Channel{id, {}});
    m_channelIndex.insert(id, index);
    return index;
}

void XmltvGuide::finish()
{
    std::stable_sort(m_programmes.begin(), m_programmes.end(),
                     [](const Programme &a, const Programme &b) {
                         return a.channel != b.channel ? a.channel < b.channel : a.start < b.start;
                     });
    // Guides that overlap list a programme twice: the first guide's stays.
    m_programmes.erase(std::unique(m_programmes.begin(), m_programmes.end(),
                                   [](const Programme &a, const Programme &b) {
                                       return a.channel == b.channel && a.start == b.start;
                                   }),
                       m_programmes.end());
    m_firstOfChannel.assign(m_channels.size() + 1, 0);
    std::size_t p = 0;
    for (std::size_t c = 0; c < m_channels.size(); ++c) {
        m_firstOfChannel[c] = qsizetype(p);
        while (p < m_programmes.size() && m_programmes[p].channel == qint32(c))
            ++p;
    }
    m_firstOfChannel[m_channels.size()] = qsizetype(p);
    m_programmes.shrink_to_fit();
    m_texts.squeeze();
}

void XmltvGuide::merge(const XmltvGuide &other)
{
    std::vector<qint32> map(other.m_channels.size());
    for (std::size_t c = 0; c < other.m_channels.size(); ++c) {
        map[c] = channelFor(other.m_channels[c].id);
        QStringList &names = m_channels[std::size_t(map[c])].names;
        for (const QString &name : other.m_channels[c].names)
            if (!names.contains(name))
                names.append(name);
    }
    const quint32 base = quint32(m_texts.size());
    m_texts.append(other.m_texts);
    for (Programme p : other.m_programmes) {
        p.channel = map[std::size_t(p.channel)];
        p.title.offset += base;
        p.subTitle.offset += base;
        p.description.offset += base;
        m_programmes.push_back(p);
    }
    finish();
}

namespace {

constexpr std::size_t kPiece = 256 * 1024;

// Large buffers that fill up page by page: on Linux the kernel may back them
// with huge pages, which spares hundreds of page faults per megabyte written.
void adviseHugePages(void *data, std::size_t bytes)
{
#ifdef __linux__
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

bool isGzip(QByteArrayView data)
{
    return data.size() >= 2 && quint8(data[0]) == 0x1f && quint8(data[1]) == 0x8b;
}

// The document piece by piece: a plain one in slices, a compressed one
// inflated on the way (a file may hold several gzip members one after the
// other), so a compressed guide never exists inflated in memory.
class Pieces {
public:
    explicit Pieces(QByteArrayView data) : m_data(data), m_gzip(isGzip(data))
    {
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
    ~Pieces()
    {
        if (m_started)
            inflateEnd(&m_z);
    }
    Pieces(const Pieces &) = delete;
    Pieces &operator=(const Pieces &) = delete;

    // About how many bytes of XML there are: a compressed guide's last
    // member records its inflated size (modulo 4 GiB).
    quint64 sizeHint() const
    {
        const auto size = quint64(m_data.size());
        if (!m_gzip || size < 4)
            return size;
        const auto tail = reinterpret_cast<const uchar *>(m_data.data() + size - 4);
        const quint64 inflated = quint64(tail[0]) | quint64(tail[1]) << 8
                                 | quint64(tail[2]) << 16 | quint64(tail[3]) << 24;
        return std::clamp<quint64>(inflated, size, 16 * size);
    }

    // The next piece and whether it is the last; false when the compressed
    // data is damaged (the reason in error()).
    bool next(QByteArrayView *piece, bool *last)
    {
        if (!m_error.isEmpty())
            return false;
        if (!m_gzip) {
            const qsizetype part = std::min(m_data.size() - m_at, qsizetype(kPiece));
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

    QString error() const { return m_error; }

private:
    QByteArrayView m_data;
    bool m_gzip;
    qsizetype m_at = 0;
    z_stream m_z{};
    bool m_started = false;
    std::string m_out;
    QString m_error;
};

// Large guides are read in two parts at once, on two cores.
std::atomic<quint64> splitAbove{quint64(8) << 20};

} // namespace

// The expat handlers: which element is open and what its text is so far.
class XmltvReader {
public:
    XmltvReader()
    {
        m_parser = XML_ParserCreate(nullptr);
        XML_SetUserData(m_parser, this);
        XML_SetElementHandler(m_parser, &XmltvReader::onStart, &XmltvReader::onEnd);
        XML_SetCharacterDataHandler(m_parser, &XmltvReader::onText);
    }
    ~XmltvReader() { XML_ParserFree(m_parser); }
    XmltvReader(const XmltvReader &) = delete;
    XmltvReader &operator=(const XmltvReader &) = delete;

    // Expat copies what it is given into its own buffer before reading it:
    // pieces that stay in the cache cost almost nothing.
    bool feed(QByteArrayView data, bool last)
    {
        do {
            const auto part = std::min(data.size(), qsizetype(kPiece));
            const bool final = last && part == data.size();
            if (XML_Parse(m_parser, data.data(), int(part), final) != XML_STATUS_OK) {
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

    // Stops the parse from inside a handler.
    void fail(const QString &why)
    {
        if (m_error.isEmpty())
            m_error = why;
        XML_StopParser(m_parser, XML_FALSE);
    }

    QString error() const { return m_error; }

    // Room for a document of about `bytes` of XML, so the texts and the
    // programmes are never moved while they grow. Only what is written is
    // backed by memory; the rest is given back when the guide is finished.
    void reserveFor(quint64 bytes)
    {
        bytes = std::min<quint64>(bytes, kMaxTexts);
        guide.m_texts.reserve(qsizetype(bytes));
        guide.m_programmes.reserve(std::size_t(bytes / kSmallestProgramme));
        adviseHugePages(guide.m_texts.data(), std::size_t(guide.m_texts.capacity()));
        adviseHugePages(guide.m_programmes.data(),
                        guide.m_programmes.capacity() * sizeof(XmltvGuide::Programme));
    }

    XmltvGuide guide;

private:
    enum class Field { none, title, subTitle, description, displayName };

    static void XMLCALL onStart(void *self, const XML_Char *name, const XML_Char **attributes)
    {
        static_cast<XmltvReader *>(self)->start(name, attributes);
    }
    static void XMLCALL onEnd(void *self, const XML_Char *) { static_cast<XmltvReader *>(self)->end(); }
    static void XMLCALL onText(void *self, const XML_Char *text, int size)
    {
        auto *r = static_cast<XmltvReader *>(self);
        if (r->m_field != Field::none)
            r->m_text.append(text, std::size_t(size));
    }

    static const char *attribute(const XML_Char **attributes, const char *key)
    {
        for (int i = 0; attributes[i]; i += 2)
            if (std::strcmp(attributes[i], key) == 0)
                return attributes[i + 1];
        return nullptr;
    }

    // Guides list a channel's programmes one after the other: the last
    // channel is looked up without making its id a QString again.
    qint32 channelOf(const char *id)
    {
        if (m_lastChannel < 0 || m_lastChannelId != id) {
            m_lastChannelId = id;
            m_lastChannel = guide.channelFor(QString::fromUtf8(id));
        }
        return m_lastChannel;
    }

    void start(const char *name, const XML_Char **attributes)
    {
        ++m_depth;
        if (m_depth == 1) {
            if (std::strcmp(name, "tv") != 0)
                fail(QStringLiteral("the document is not an XMLTV guide"));
            return;
        }
        if (m_depth == 2) {
            m_inProgramme = false;
            m_channel = -1;
            if (std::strcmp(name, "programme") == 0) {
                const char *channel = attribute(attributes, "channel");
                const char *start = attribute(attributes, "start");
                const char *stop = attribute(attributes, "stop");
                XmltvGuide::Programme p;
                // A programme without a channel or a start time cannot be shown.
                if (!channel || !*channel || !start || !parseXmltvTime(QByteArrayView(start), &p.start))
                    return;
                if (!stop || !parseXmltvTime(QByteArrayView(stop), &p.stop))
                    p.stop = p.start;
                p.channel = channelOf(channel);
                guide.m_programmes.push_back(p);
                m_inProgramme = true;
            } else if (std::strcmp(name, "channel") == 0) {
                const char *id = attribute(attributes, "id");
                if (id && *id)
                    m_channel = channelOf(id);
            }
            return;
        }
        if (m_depth != 3)
            return;
        if (m_inProgramme) {
            XmltvGuide::Programme &p = guide.m_programmes.back();
            // Guides repeat titles in several languages: the first one is kept.
            if (std::strcmp(name, "title") == 0 && p.title.size == 0)
                m_field = Field::title;
            else if (std::strcmp(name, "sub-title") == 0 && p.subTitle.size == 0)
                m_field = Field::subTitle;
            else if (std::strcmp(name, "desc") == 0 && p.description.size == 0)
                m_field = Field::description;
        } else if (m_channel >= 0 && std::strcmp(name, "display-name") == 0) {
            m_field = Field::displayName;
        }
        m_text.clear();
    }

    void end()
    {
        if (m_depth == 3 && m_field != Field::none) {
            if (m_field == Field::displayName) {
                const QString name = QString::fromUtf8(m_text.data(), qsizetype(m_text.size())).trimmed();
                QStringList &names = guide.m_channels[std::size_t(m_channel)].names;
                if (!name.isEmpty() && !names.contains(name))
                    names.append(name);
            } else {
                XmltvGuide::Programme &p = guide.m_programmes.back();
                XmltvGuide::Text t = keep();
                if (m_field == Field::title)
                    p.title = t;
                else if (m_field == Field::subTitle)
                    p.subTitle = t;
                else
                    p.description = t;
            }
            m_field = Field::none;
        }
        --m_depth;
    }

    XmltvGuide::Text keep()
    {
        std::size_t from = 0, to = m_text.size();
        while (from < to && std::isspace(static_cast<unsigned char>(m_text[from])))
            ++from;
        while (to > from && std::isspace(static_cast<unsigned char>(m_text[to - 1])))
            --to;
        if (quint64(guide.m_texts.size()) + (to - from) > kMaxTexts) {
            fail(QStringLiteral("the guide is too large"));
            return {};
        }
        XmltvGuide::Text t{quint32(guide.m_texts.size()), quint32(to - from)};
        guide.m_texts.append(m_text.data() + from, qsizetype(to - from));
        return t;
    }

    XML_Parser m_parser;
    QString m_error;
    int m_depth = 0;
    bool m_inProgramme = false;
    qint32 m_channel = -1;
    Field m_field = Field::none;
    std::string m_text;
    std::string m_lastChannelId;
    qint32 m_lastChannel = -1;
};

namespace {

// Finds the end of the root element's start tag: everything before it (the
// declaration, the document type with its entities, the root's attributes)
// is what a reader that starts in the middle must see first.
class PrologFinder {
public:
    PrologFinder()
    {
        m_parser = XML_ParserCreate(nullptr);
        XML_SetUserData(m_parser, this);
        XML_SetStartElementHandler(m_parser, &PrologFinder::onStart);
    }
    ~PrologFinder() { XML_ParserFree(m_parser); }
    PrologFinder(const PrologFinder &) = delete;
    PrologFinder &operator=(const PrologFinder &) = delete;

    // Feeds the next piece; true once the prolog is known (or cannot be).
    bool feed(QByteArrayView piece, bool last)
    {
        if (m_done)
            return true;
        m_head.append(piece);
        const XML_Status status = XML_Parse(m_parser, piece.data(), int(piece.size()), last);
        if (m_end > 0)
            m_head.truncate(qsizetype(m_end));
        else if (status != XML_STATUS_OK || last || m_head.size() > kLongestProlog)
            m_head.clear();
        m_done = m_end > 0 || m_head.isEmpty();
        return m_done;
    }
    // The prolog's bytes; empty when there is no usable one.
    const QByteArray &prolog() const { return m_head; }

private:
    static constexpr qsizetype kLongestProlog = 1 << 20;
    static void XMLCALL onStart(void *self, const XML_Char *, const XML_Char **)
    {
        auto *f = static_cast<PrologFinder *>(self);
        f->m_end = quint64(XML_GetCurrentByteIndex(f->m_parser) + XML_GetCurrentByteCount(f->m_parser));
        XML_StopParser(f->m_parser, XML_FALSE);
    }

    XML_Parser m_parser;
    QByteArray m_head;
    quint64 m_end = 0;
    bool m_done = false;
};

// Where the second part begins: a programme element at or after the aim.
struct Cut {
    bool found = false;
    quint64 at = 0;
};

// The second part's reader: runs through the document to `aim` without
// reading it, finds the next programme element, tells the first part's
// reader where it is, then reads from there with the prolog put in front.
bool readSecondPart(QByteArrayView data, quint64 aim, std::promise<Cut> &cut, XmltvReader &reader)
{
    static constexpr std::string_view kTag = "<programme";
    Pieces pieces(data);
    PrologFinder finder;
    quint64 offset = 0; // of the piece in the document
    std::string carry; // the end of the last piece, for a tag across two pieces
    bool promised = false;
    auto promise = [&](Cut c) {
        cut.set_value(c);
        promised = true;
    };
    QByteArrayView piece;
    bool last = false;
    while (true) {
        if (!pieces.next(&piece, &last))
            break;
        const bool prologKnown = finder.feed(piece, last);
        const quint64 end = offset + quint64(piece.size());
        if (prologKnown && finder.prolog().isEmpty())
            break;
        if (!prologKnown || end <= aim) {
            offset = end;
            if (last)
                break;
            continue;
        }
        // Look for the tag in what lies past the aim (and the carried tail).
        const quint64 from = std::max(aim, offset);
        const auto skip = std::size_t(from - offset);
        std::string window = carry;
        const quint64 windowStart = from - carry.size();
        window.append(piece.data() + skip, std::size_t(piece.size()) - skip);
        std::size_t found = std::string::npos;
        for (std::size_t at = window.find(kTag); at != std::string::npos;
             at = window.find(kTag, at + 1)) {
            if (at + kTag.size() >= window.size())
                break;
            const char after = window[at + kTag.size()];
            if (after == ' ' || after == '\t' || after == '\n' || after == '\r' || after == '>') {
                found = at;
                break;
            }
        }
        if (found == std::string::npos) {
            carry = window.substr(window.size() - std::min(window.size(), kTag.size()));
            offset = end;
            if (last)
                break;
            continue;
        }
        const quint64 at = windowStart + found;
        if (at <= quint64(finder.prolog().size()))
            break;
        promise({true, at});
        // The piece from the cut on; a cut inside the carried tail starts
        // with that tail.
        const QByteArray head = finder.prolog();
        if (!reader.feed(QByteArrayView(head), false))
            return false;
        const QByteArrayView rest = QByteArrayView(window).sliced(qsizetype(found));
        if (!reader.feed(rest, last))
            return false;
        while (!last) {
            if (!pieces.next(&piece, &last))
                return false;
            if (!reader.feed(piece, last))
                return false;
        }
        return true;
    }
    if (!promised)
        promise({});
    return false;
}

// The first part's reader: reads from the start up to the cut, closes the
// root there and checks that the cut fell between two of its children. When
// no cut is found it reads the whole document.
bool readFirstPart(QByteArrayView data, quint64 aim, std::shared_future<Cut> cut,
                   XmltvReader &reader, bool *whole)
{
    Pieces pieces(data);
    quint64 offset = 0;
    std::optional<Cut> known;
    QByteArrayView piece;
    bool last = false;
    *whole = false;
    while (true) {
        if (!pieces.next(&piece, &last))
            return false;
        const quint64 end = offset + quint64(piece.size());
        if (!known && (end > aim || last))
            known = cut.get();
        if (known && known->found && end >= known->at) {
            const auto part = qsizetype(known->at - offset);
            return reader.feed(piece.first(part), false) && reader.feed("</tv>", true);
        }
        if (!reader.feed(piece, last))
            return false;
        if (last) {
            *whole = true;
            return true;
        }
        offset = end;
    }
}

} // namespace

void setXmltvSplitThreshold(quint64 bytes)
{
    splitAbove = bytes;
}

XmltvGuide XmltvGuide::parse(QByteArrayView data, QString *error)
{
    const quint64 size = Pieces(data).sizeHint();
    if (size > splitAbove.load() && std::thread::hardware_concurrency() > 1) {
        // A compressed guide is inflated by both readers, the second one
        // only to pass over the first part: its part is the smaller one.
        const quint64 aim = isGzip(data) ? size * 3 / 5 : size / 2;
        XmltvReader first, second;
        first.reserveFor(size);
        second.reserveFor(size - std::min(size, aim));
        std::promise<Cut> cut;
        std::shared_future<Cut> cutFound = cut.get_future().share();
        bool secondRead = false, whole = false;
        std::thread helper([&] {
            try {
                secondRead = readSecondPart(data, aim, cut, second);
            } catch (...) {
                // The first reader must not wait for a cut that never comes.
                try {
                    cut.set_value({});
                } catch (...) {
                }
            }
        });
        bool firstRead = false;
        try {
            firstRead = readFirstPart(data, aim, cutFound, first, &whole);
        } catch (...) {
            helper.join();
            throw;
        }
        helper.join();
        const bool cutFoundThere = cutFound.get().found;
        if (firstRead && (whole || (secondRead && cutFoundThere))) {
            XmltvGuide guide = std::move(first.guide);
            const quint64 texts = quint64(guide.m_texts.size()) + quint64(second.guide.m_texts.size());
            if (whole || texts <= kMaxTexts) {
                if (whole)
                    guide.finish();
                else
                    guide.merge(second.guide);
                if (error)
                    error->clear();
                return guide;
            }
        }
        // A document the parts cannot read (damaged, or cut inside a
        // comment or a nested element) is read again in one pass, which
        // gives its own reason.
    }
    XmltvReader reader;
    reader.reserveFor(size);
    Pieces pieces(data);
    QByteArrayView piece;
    bool last = false;
    bool ok = true;
    do {
        ok = pieces.next(&piece, &last) && reader.feed(piece, last);
    } while (ok && !last);
    if (!ok) {
        if (error)
            *error = pieces.error().isEmpty() ? reader.error() : pieces.error();
        return {};
    }
    XmltvGuide guide = std::move(reader.guide);
    guide.finish();
    if (error)
        error->clear();
    return guide;
}

namespace {

void escaped(QByteArray &out, QByteArrayView text)
{
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
}

QByteArray timeText(qint64 t)
{
    const qint64 days = t >= 0 ? t / 86400 : (t - 86399) / 86400;
    const qint64 secs = t - days * 86400;
    // Civil date from days (the inverse of daysFromCivil).
    const qint64 z = days + 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    const qint64 y = qint64(yoe) + era * 400 + (m <= 2);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04lld%02u%02u%02lld%02lld%02lld +0000", y, m, d, secs / 3600,
                  (secs / 60) % 60, secs % 60);
    return QByteArray(buf);
}

} // namespace

QByteArray gzipCompressed(QByteArrayView data)
{
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY)
        != Z_OK)
        return {};
    QByteArray out(qsizetype(deflateBound(&z, uLong(data.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    const int status = deflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return status == Z_STREAM_END ? out : QByteArray();
}

QByteArray XmltvGuide::write(const std::vector<bool> &keep, bool compress) const
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n";
    auto kept = [&keep](std::size_t c) { return c < keep.size() && keep[c]; };
    for (std::size_t c = 0; c < m_channels.size(); ++c) {
        if (!kept(c))
            continue;
        out += "<channel id=\"";
        escaped(out, m_channels[c].id.toUtf8());
        out += "\">";
        for (const QString &name : m_channels[c].names) {
            out += "<display-name>";
            escaped(out, name.toUtf8());
            out += "</display-name>";
        }
        out += "</channel>\n";
    }
    const QByteArrayView texts(m_texts);
    for (const Programme &p : m_programmes) {
        if (!kept(std::size_t(p.channel)))
            continue;
        out += "<programme start=\"" + timeText(p.start) + "\" stop=\"" + timeText(p.stop)
               + "\" channel=\"";
        escaped(out, m_channels[std::size_t(p.channel)].id.toUtf8());
        out += "\">";
        const std::pair<const char *, Text> fields[] = {
            {"title", p.title}, {"sub-title", p.subTitle}, {"desc", p.description}};
        for (const auto &[tag, t] : fields) {
            if (t.size == 0)
                continue;
            out += '<';
            out += tag;
            out += '>';
            escaped(out, texts.sliced(t.offset, t.size));
            out += "</";
            out += tag;
            out += '>';
        }
        out += "</programme>\n";
    }
    out += "</tv>\n";
    return compress ? gzipCompressed(out) : out;
}
