/*
 * Handles the guide's work after reading: turning XMLTV time stamps into Unix seconds, resolving
 * Text handles into bytes, normalising the programme list, merging guides and writing a guide back
 * out as XML, gzipped on request. A Text is an offset into one offset space covering every buffer
 * in m_texts, and m_textBase holds the offset at which each buffer starts, so a lookup is a binary
 * search over the bases. Readers and merge() append programmes in any order. finish() then sorts,
 * deduplicates, fills in stop times and rebuilds m_firstOfChannel, and programmesOf() depends on
 * that. merge() shifts the other guide's offsets past the end of this guide's texts and then calls
 * finish() itself.
 */
#include "repositories/content/xmltv/xmltv_guide.h"

#include <zlib.h>

#include <algorithm>

namespace {

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
qint64 daysFromCivil(qint64 y, unsigned m, unsigned d)
{
    // January and February count as the end of the previous year, so the leap day falls last.
    // Trace for 1970-01-01: y=1969, era=4, yoe=369, doy=(153*10+2)/5=306,
    // doe=134685+92-3+306=135080, and 4*146097+135080-719468 gives 0.
    y -= m <= 2;
    // Floors the division for negative years, so each era covers 400 whole years.
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // Counts months from March; the 153/5 step yields the 31/30-day month pattern, and March 1
    // gives 0.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + qint64(doe) - 719468;
}

// Reads exactly `count` decimal digits starting at `from`. It fails when the text is too short or
// holds a non-digit, and then *value is left untouched.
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

} // namespace

// Fields are read greedily at fixed widths and reading stops at the first one that fails, so
// unread fields keep their defaults. For example, "2026121514" reads year, month, day and hour,
// and minute and second stay 0.
bool parseXmltvTime(QByteArrayView text, qint64 *seconds)
{
    // Fields: year, month, day, hour, minute, second; any leading part.
    int field[6] = {0, 1, 1, 0, 0, 0};
    static constexpr int kWidth[6] = {4, 2, 2, 2, 2, 2};
    qsizetype at = 0;
    int read = 0;
    for (; read < 6; ++read) {
        if (!digits(text, at, kWidth[read], &field[read]))
            break;
        at += kWidth[read];
    }
    // Digits left over belong to no field.
    if (read == 0 || (at < text.size() && text[at] >= '0' && text[at] <= '9'))
        return false;
    const auto [year, month, day, hour, minute, second] = field;
    // Days up to 31 are accepted in every month, and second 60 is accepted.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return false;
    qint64 t = daysFromCivil(year, unsigned(month), unsigned(day)) * 86400 + hour * 3600
               + minute * 60 + second;
    while (at < text.size() && text[at] == ' ')
        ++at;
    // "+0100" means the local time is one hour ahead of UTC, so 3600 is subtracted:
    // "20261215143000 +0100" gives 13:30:00 UTC. The colon and the minutes are optional, so "+01"
    // also works.
    if (at < text.size() && (text[at] == 'Z' || text[at] == 'z')) {
        ++at;
    } else if (at < text.size()) {
        const char sign = text[at];
        int zh = 0, zm = 0;
        if ((sign != '+' && sign != '-') || !digits(text, at + 1, 2, &zh))
            return false;
        at += 3;
        if (at < text.size() && text[at] == ':')
            ++at;
        if (digits(text, at, 2, &zm))
            at += 2;
        if (zh > 23 || zm > 59)
            return false;
        const int offset = zh * 3600 + zm * 60;
        t += sign == '+' ? -offset : offset;
    }
    while (at < text.size() && text[at] == ' ')
        ++at;
    // Only trailing spaces may follow the zone.
    if (at != text.size())
        return false;
    *seconds = t;
    return true;
}

QString XmltvGuide::text(Text t) const
{
    const QByteArrayView bytes = textBytes(t);
    return QString::fromUtf8(bytes.data(), bytes.size());
}

// upper_bound finds the first buffer that starts after the offset; the buffer before it holds the
// text. With bases {0, 1000} and offset 1200 it points past the end, so part=1 and the slice
// starts at 200. A size-0 Text returns before any lookup, so it also works on a guide with no
// buffers.
QByteArrayView XmltvGuide::textBytes(Text t) const
{
    if (t.size == 0)
        return {};
    const auto part = std::size_t(std::upper_bound(m_textBase.begin(), m_textBase.end(), t.offset)
                                  - m_textBase.begin() - 1);
    return QByteArrayView(m_texts[part]).sliced(qsizetype(t.offset - m_textBase[part]),
                                               qsizetype(t.size));
}

quint64 XmltvGuide::textSize() const
{
    // This is the offset just past the last buffer's bytes, which is where the next appended text
    // lands.
    return m_texts.empty() ? 0 : quint64(m_textBase.back()) + quint64(m_texts.back().size());
}

// The first buffer is created lazily with base 0. Readers append to the last buffer and compute
// offsets as m_textBase.back() plus the position in that buffer.
QByteArray &XmltvGuide::textsToWrite()
{
    if (m_texts.empty()) {
        m_texts.emplace_back();
        m_textBase.push_back(0);
    }
    return m_texts.back();
}

// This only gives ranges after finish(). Before then m_firstOfChannel is empty and every channel
// yields 0. With {0,3,3,7}, channel 2 gives first=3 and count 4, channel 1 gives count 0, and
// channel 3 is out of range and gives first=0 and count 0.
qsizetype XmltvGuide::programmesOf(qint32 channel, qsizetype *first) const
{
    if (channel < 0 || std::size_t(channel) + 1 >= m_firstOfChannel.size()) {
        *first = 0;
        return 0;
    }
    *first = m_firstOfChannel[std::size_t(channel)];
    return m_firstOfChannel[std::size_t(channel) + 1] - *first;
}

// Indices follow the order in which ids are first seen, and a new channel starts with no names.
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
    // A programme that ends where (or before) it starts has nothing to show.
    m_programmes.erase(std::remove_if(m_programmes.begin(), m_programmes.end(),
                                      [](const Programme &p) { return p.stop != kNoStop && p.stop <= p.start; }),
                       m_programmes.end());
    // Uses stable_sort, so programmes with equal keys keep their append order, which is what lets
    // the unique() below keep the first guide's copy.
    const auto byChannelAndStart = [](const Programme &a, const Programme &b) {
        return a.channel != b.channel ? a.channel < b.channel : a.start < b.start;
    };
    // Guides mostly list each channel's programmes in order already.
    if (!std::is_sorted(m_programmes.begin(), m_programmes.end(), byChannelAndStart))
        std::stable_sort(m_programmes.begin(), m_programmes.end(), byChannelAndStart);
    // Guides that overlap list a programme twice: the first guide's stays.
    m_programmes.erase(std::unique(m_programmes.begin(), m_programmes.end(),
                                   [](const Programme &a, const Programme &b) {
                                       // unique keeps the first element of each run, so afterwards
                                       // start times within a channel strictly increase.
                                       return a.channel == b.channel && a.start == b.start;
                                   }),
                       m_programmes.end());
    // A programme without a stop time ends where the next one of its channel
    // starts (the last one keeps no length), and none runs into the next.
    for (std::size_t i = 0; i < m_programmes.size(); ++i) {
        // Because starts strictly increase, clipping a stop to the next start still leaves stop >
        // start. A last programme with no stop gets stop == start, which write() reads as "no
        // stop".
        Programme &p = m_programmes[i];
        const bool hasNext = i + 1 < m_programmes.size() && m_programmes[i + 1].channel == p.channel;
        if (p.stop == kNoStop)
            p.stop = hasNext ? m_programmes[i + 1].start : p.start;
        else if (hasNext && p.stop > m_programmes[i + 1].start)
            p.stop = m_programmes[i + 1].start;
    }
    // Walks the sorted list once; a channel without programmes gets the same entry as the next
    // one. For channels [0,0,2] among three channels the result is {0,2,2,3}.
    m_firstOfChannel.assign(m_channels.size() + 1, 0);
    std::size_t p = 0;
    for (std::size_t c = 0; c < m_channels.size(); ++c) {
        m_firstOfChannel[c] = qsizetype(p);
        while (p < m_programmes.size() && m_programmes[p].channel == qint32(c))
            ++p;
    }
    m_firstOfChannel[m_channels.size()] = qsizetype(p);
    // Releases the spare capacity that XmltvReader::reserveFor() set aside.
    m_programmes.shrink_to_fit();
    for (QByteArray &texts : m_texts)
        texts.squeeze();
}

// Channels and their names are merged before the size check, so they are kept even when the other
// guide's programmes are dropped.
void XmltvGuide::merge(XmltvGuide other)
{
    std::vector<qint32> map(other.m_channels.size());
    for (std::size_t c = 0; c < other.m_channels.size(); ++c) {
        map[c] = channelFor(other.m_channels[c].id);
        QStringList &names = m_channels[std::size_t(map[c])].names;
        for (const QString &name : other.m_channels[c].names)
            if (!names.contains(name))
                names.append(name);
    }
    // The offsets of `other` count on from the end of ours; a guide that
    // would not fit them is left out.
    if (textSize() + other.textSize() > kMaxTextBytes)
        return;
    // Every offset of `other` is shifted by this base. Size-0 Texts are shifted too, which does no
    // harm because textBytes() ignores them.
    const auto base = quint32(textSize());
    for (std::size_t t = 0; t < other.m_texts.size(); ++t) {
        // Empty buffers hold no text, so they are left out.
        if (other.m_texts[t].isEmpty())
            continue;
        m_textBase.push_back(base + other.m_textBase[t]);
        m_texts.push_back(std::move(other.m_texts[t]));
    }
    for (Programme p : other.m_programmes) {
        p.channel = map[std::size_t(p.channel)];
        p.title.offset += base;
        p.subTitle.offset += base;
        p.description.offset += base;
        p.catchupId.offset += base;
        m_programmes.push_back(p);
    }
    // Ours come before theirs in the combined list, so for a duplicate channel and start the copy
    // from this guide survives.
    finish();
}

namespace {

// Escapes the characters that matter in element text and in double-quoted attribute values.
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

// Floors the day count for negative times. For t=-1, days=-1 and secs=86399, which is 1969-12-31
// 23:59:59.
QByteArray timeText(qint64 t)
{
    const qint64 days = t >= 0 ? t / 86400 : (t - 86399) / 86400;
    const qint64 secs = t - days * 86400;
    // Civil date from days (the inverse of daysFromCivil).
    const qint64 z = days + 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // Year of the era; the corrections remove leap days, mirroring yoe*365+yoe/4-yoe/100 in
    // daysFromCivil.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    const qint64 y = qint64(yoe) + era * 400 + (m <= 2);
    // Times are always written in UTC with a "+0000" zone.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04lld%02u%02u%02lld%02lld%02lld +0000", y, m, d, secs / 3600,
                  (secs / 60) % 60, secs % 60);
    return QByteArray(buf);
}

} // namespace

QByteArray gzipCompressed(QByteArrayView data)
{
    z_stream z{};
    // Adding 16 to MAX_WBITS selects the gzip wrapper instead of zlib's.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY)
        != Z_OK)
        return {};
    // deflateBound sizes the output so that one Z_FINISH call can finish the stream; any other
    // result yields an empty array.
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

// Writes all kept channels, then the programmes in stored order, which is by channel and start
// after finish(). A channel index past the end of `keep` counts as not kept.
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
    for (const Programme &p : m_programmes) {
        if (!kept(std::size_t(p.channel)))
            continue;
        out += "<programme start=\"" + timeText(p.start);
        // A programme that had no stop time is written without one again.
        if (p.stop != p.start)
            out += "\" stop=\"" + timeText(p.stop);
        out += "\" channel=\"";
        escaped(out, m_channels[std::size_t(p.channel)].id.toUtf8());
        // A catchup-id is written only when present.
        if (p.catchupId.size > 0) {
            out += "\" catchup-id=\"";
            escaped(out, textBytes(p.catchupId));
        }
        out += "\">";
        // Fields are written in this order, and empty ones are left out.
        const std::pair<const char *, Text> fields[] = {
            {"title", p.title}, {"sub-title", p.subTitle}, {"desc", p.description}};
        for (const auto &[tag, t] : fields) {
            if (t.size == 0)
                continue;
            out += '<';
            out += tag;
            out += '>';
            escaped(out, textBytes(t));
            out += "</";
            out += tag;
            out += '>';
        }
        out += "</programme>\n";
    }
    out += "</tv>\n";
    return compress ? gzipCompressed(out) : out;
}
