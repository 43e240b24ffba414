#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <expat.h>
#include <lzma.h>
#include <zlib.h>

#include <string>

#include "repositories/content/xmltv/xmltv_guide.h"

// How an XMLTV document is read: in pieces (a compressed one inflated on the
// way), each piece through expat, into a guide. expat reads the document as
// a stream of events, so neither the document tree nor (for a compressed
// guide) the whole inflated text is ever in memory: only the programmes'
// texts are kept.

// The document piece by piece: a plain one in slices, a compressed one
// (gzip or xz) decompressed on the way (a file may hold several gzip members
// or xz streams one after the other).
class XmltvPieces {
public:
    static constexpr qsizetype kPiece = 256 * 1024;

    explicit XmltvPieces(QByteArrayView data);
    ~XmltvPieces();
    XmltvPieces(const XmltvPieces &) = delete;
    XmltvPieces &operator=(const XmltvPieces &) = delete;

    static bool isGzip(QByteArrayView data);
    static bool isXz(QByteArrayView data);
    static bool isCompressed(QByteArrayView data) { return isGzip(data) || isXz(data); }

    // About how many bytes of XML there are: a compressed guide's last
    // member records its inflated size (modulo 4 GiB).
    quint64 sizeHint() const;

    // The next piece and whether it is the last; false when the compressed
    // data is damaged (the reason in error()).
    bool next(QByteArrayView *piece, bool *last);

    QString error() const { return m_error; }

private:
    QByteArrayView m_data;
    bool m_gzip;
    bool m_xz;
    qsizetype m_at = 0;
    z_stream m_z{};
    lzma_stream m_lzma = LZMA_STREAM_INIT;
    bool m_started = false;
    std::string m_out;
    QString m_error;
};

// The expat handlers: which element is open and where its text goes.
class XmltvReader {
public:
    XmltvReader();
    ~XmltvReader();
    XmltvReader(const XmltvReader &) = delete;
    XmltvReader &operator=(const XmltvReader &) = delete;

    // Reads the next part of the document; false (the reason in error())
    // when it is malformed or not a guide.
    bool feed(QByteArrayView data, bool last);
    QString error() const { return m_error; }

    // Room for a document of about `bytes` of XML, so the texts and the
    // programmes are never moved while they grow. Only what is written is
    // backed by memory; the rest is given back when the guide is finished.
    void reserveFor(quint64 bytes);

    XmltvGuide guide;

private:
    enum class Field { none, title, subTitle, description, displayName };

    static void XMLCALL onStart(void *self, const XML_Char *name, const XML_Char **attributes);
    static void XMLCALL onEnd(void *self, const XML_Char *);
    static void XMLCALL onText(void *self, const XML_Char *text, int size);

    void fail(const QString &why); // stops the parse from inside a handler
    qint32 channelOf(const char *id);
    void start(const char *name, const XML_Char **attributes);
    void startProgramme(const XML_Char **attributes);
    void text(const char *text, int size);
    void end();
    XmltvGuide::Text keptText();

    XML_Parser m_parser;
    QString m_error;
    int m_depth = 0;
    bool m_inProgramme = false;
    qint32 m_channel = -1;
    Field m_field = Field::none;
    // A programme's text goes straight to the guide's texts from here on;
    // a display name is gathered in m_name.
    qsizetype m_fieldStart = 0;
    std::string m_name;
    std::string m_lastChannelId;
    qint32 m_lastChannel = -1;
};
