#include "repositories/content/xmltv_guide.h"

#include <expat.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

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

    bool feed(const char *data, std::size_t size, bool last)
    {
        // Expat copies what it is given into its own buffer before reading
        // it: fed whole, a large guide is copied once more in full (and its
        // pages faulted in). Pieces that stay in the cache cost almost nothing.
        constexpr std::size_t kPiece = 256 * 1024;
        while (size > 0 || last) {
            const int part = int(std::min(size, kPiece));
            const bool final = last && std::size_t(part) == size;
            if (XML_Parse(m_parser, data, part, final) != XML_STATUS_OK) {
                if (m_error.isEmpty())
                    m_error = QStringLiteral("%1 at line %2")
                                  .arg(QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(m_parser))))
                                  .arg(XML_GetCurrentLineNumber(m_parser));
                return false;
            }
            data += part;
            size -= std::size_t(part);
            if (final)
                break;
        }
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
                p.channel = guide.channelFor(QString::fromUtf8(channel));
                guide.m_programmes.push_back(p);
                m_inProgramme = true;
            } else if (std::strcmp(name, "channel") == 0) {
                const char *id = attribute(attributes, "id");
                if (id && *id)
                    m_channel = guide.channelFor(QString::fromUtf8(id));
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
};

XmltvGuide XmltvGuide::parse(QByteArrayView data, QString *error)
{
    XmltvReader reader;
    bool ok = true;
    const bool gzip = data.size() >= 2 && quint8(data[0]) == 0x1f && quint8(data[1]) == 0x8b;
    if (!gzip) {
        reader.reserveFor(quint64(data.size()));
        ok = reader.feed(data.data(), std::size_t(data.size()), true);
    } else {
        // Inflated piece by piece straight into the reader. A file may hold
        // several gzip members one after the other.
        z_stream z{};
        if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) {
            if (error)
                *error = QStringLiteral("cannot start decompression");
            return {};
        }
        // The last member's trailer gives its inflated size (modulo 4 GiB).
        quint64 inflated = 0;
        if (data.size() >= 4) {
            const auto tail = reinterpret_cast<const uchar *>(data.data() + data.size() - 4);
            inflated = quint64(tail[0]) | quint64(tail[1]) << 8 | quint64(tail[2]) << 16
                       | quint64(tail[3]) << 24;
        }
        reader.reserveFor(std::clamp<quint64>(inflated, quint64(data.size()), 16 * quint64(data.size())));
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
        z.avail_in = uInt(data.size());
        std::string out(1 << 18, '\0');
        bool finished = false;
        while (ok && !finished) {
            z.next_out = reinterpret_cast<Bytef *>(out.data());
            z.avail_out = uInt(out.size());
            const int status = inflate(&z, Z_NO_FLUSH);
            const std::size_t produced = out.size() - z.avail_out;
            if (status == Z_STREAM_END && z.avail_in > 0) {
                inflateReset(&z);
            } else if (status == Z_STREAM_END) {
                finished = true;
            } else if (status != Z_OK) {
                if (error)
                    *error = QStringLiteral("the compressed guide is damaged or cut short");
                inflateEnd(&z);
                return {};
            } else if (produced == 0 && z.avail_in == 0) {
                if (error)
                    *error = QStringLiteral("the compressed guide is cut short");
                inflateEnd(&z);
                return {};
            }
            ok = reader.feed(out.data(), produced, finished);
        }
        inflateEnd(&z);
    }
    if (!ok) {
        if (error)
            *error = reader.error();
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
