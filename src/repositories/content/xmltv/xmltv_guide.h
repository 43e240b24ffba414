#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>

#include <limits>
#include <vector>

// A programme guide read from an XMLTV document, kept compact: the texts of
// all programmes live in a few large UTF-8 buffers, so a guide of some
// hundred thousand programmes costs little more than its texts.
class XmltvGuide {
public:
    struct Text {
        quint32 offset = 0; // counted across all the text buffers
        quint32 size = 0;
    };
    struct Channel {
        QString id;
        QStringList names; // display names, in document order
    };
    struct Programme {
        qint64 start = 0; // Unix seconds
        qint64 stop = 0;
        qint32 channel = 0; // index into channels()
        Text title;
        Text subTitle;
        Text description;
        Text catchupId; // the programme's catchup-id attribute
    };

    const std::vector<Channel> &channels() const { return m_channels; }
    // Ordered by channel, then by start.
    const std::vector<Programme> &programmes() const { return m_programmes; }
    QString text(Text t) const;
    QByteArrayView textBytes(Text t) const;
    bool isEmpty() const { return m_programmes.empty(); }
    qsizetype programmesOf(qint32 channel, qsizetype *first) const;

    // The channel with this id; -1 for none.
    qint32 channelIndex(const QString &id) const { return m_channelIndex.value(id, -1); }

    // Reads a document, plain or compressed with gzip or xz, even twice over
    // (told from its bytes, not from its name). A document that is not XMLTV
    // (a web page, say), malformed or cut short gives an empty guide and the
    // reason in `error`. A byte-order mark and the encoding the declaration
    // names are honoured. A programme without a stop time ends where the next
    // one of its channel starts; one that ends where it starts is dropped;
    // one that runs into the next is cut at the next one's start.
    static XmltvGuide parse(QByteArrayView data, QString *error = nullptr);

    // The same document form again (gzip-compressed when `compress`), holding
    // only the channels for which `keep` is true and their programmes.
    QByteArray write(const std::vector<bool> &keep, bool compress) const;

    // Adds the channels and programmes of `other`; a channel id both know is
    // one channel. The texts of `other` are taken over, not copied.
    void merge(XmltvGuide other);

private:
    friend class XmltvReader;
    static constexpr quint64 kMaxTextBytes = 0x7fffffff; // offsets are 32-bit
    // The stop time of a programme that has none, until finish() gives it one.
    static constexpr qint64 kNoStop = std::numeric_limits<qint64>::min();
    qint32 channelFor(const QString &id);
    void finish();

    std::vector<Channel> m_channels;
    std::vector<Programme> m_programmes;
    std::vector<qsizetype> m_firstOfChannel; // after finish(): index of each channel's first programme
    QHash<QString, qint32> m_channelIndex;
    // The text buffers and the offset at which each begins; a guide read in
    // one pass has one, a merged guide keeps those of its parts.
    std::vector<QByteArray> m_texts;
    std::vector<quint32> m_textBase;
    quint64 textSize() const;
    QByteArray &textsToWrite(); // the last buffer, made when there is none
};

// The bytes as one gzip member ("" when compression fails).
QByteArray gzipCompressed(QByteArrayView data);

// Guides larger than this many bytes of XML are read in two parts on two
// threads (the same result as one pass).
void setXmltvSplitThreshold(quint64 bytes);

// "20261215143000 +0100" as Unix seconds: the date and time may stop after
// any of their fields (the rest is the start of that period), the zone may be
// "+0100", "-05:00", "Z" or missing (UTC); false for anything else.
bool parseXmltvTime(QByteArrayView text, qint64 *seconds);
