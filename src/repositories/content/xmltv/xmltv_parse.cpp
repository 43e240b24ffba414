#include "repositories/content/xmltv/xmltv_guide.h"
#include "repositories/content/xmltv/xmltv_reader.h"

#include <algorithm>
#include <atomic>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

// Large guides are read in two parts at once, on two cores: the second
// reader starts at a programme element near the middle, after the prolog.

namespace {

std::atomic<quint64> splitAbove{quint64(8) << 20};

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
    XmltvPieces pieces(data);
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
    XmltvPieces pieces(data);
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

// A compressed document whose content is compressed again (a gzip file
// served with gzip once more) loses its outer layers here; the innermost one
// is still read as a stream. Empty when there is no layer to take off.
QByteArray innerLayers(QByteArrayView data, QString *error)
{
    QByteArray inner;
    while (XmltvPieces::isCompressed(data)) {
        XmltvPieces pieces(data);
        QByteArrayView piece;
        bool last = false;
        if (!pieces.next(&piece, &last)) {
            *error = pieces.error();
            return {};
        }
        if (!XmltvPieces::isCompressed(piece))
            break;
        QByteArray out(piece.data(), piece.size());
        while (!last) {
            if (!pieces.next(&piece, &last)) {
                *error = pieces.error();
                return {};
            }
            out.append(piece.data(), piece.size());
        }
        inner = std::move(out);
        data = QByteArrayView(inner);
    }
    return inner;
}

// A web page (a provider's error or login page) instead of a guide.
bool isWebPage(QByteArrayView data)
{
    XmltvPieces pieces(data);
    QByteArrayView piece;
    bool last = false;
    if (!pieces.next(&piece, &last))
        return false;
    QByteArray head = piece.first(std::min<qsizetype>(piece.size(), 512)).toByteArray().toLower();
    if (head.startsWith("\xef\xbb\xbf"))
        head.remove(0, 3);
    head = head.trimmed();
    return head.startsWith("<!doctype html") || head.startsWith("<html");
}

} // namespace

void setXmltvSplitThreshold(quint64 bytes)
{
    splitAbove = bytes;
}

XmltvGuide XmltvGuide::parse(QByteArrayView data, QString *error)
{
    QString peelError;
    const QByteArray inner = innerLayers(data, &peelError);
    if (!peelError.isEmpty()) {
        if (error)
            *error = peelError;
        return {};
    }
    if (!inner.isEmpty())
        data = QByteArrayView(inner);
    if (isWebPage(data)) {
        if (error)
            *error = QStringLiteral("the answer is a web page, not a guide");
        return {};
    }
    const quint64 size = XmltvPieces(data).sizeHint();
    if (size > splitAbove.load() && std::thread::hardware_concurrency() > 1) {
        // A compressed guide is inflated by both readers, the second one
        // only to pass over the first part: its part is the smaller one.
        const quint64 aim = XmltvPieces::isCompressed(data) ? size * 3 / 5 : size / 2;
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
            const quint64 texts = guide.textSize() + second.guide.textSize();
            if (whole || texts <= XmltvGuide::kMaxTextBytes) {
                if (whole)
                    guide.finish();
                else
                    guide.merge(std::move(second.guide));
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
    XmltvPieces pieces(data);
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
