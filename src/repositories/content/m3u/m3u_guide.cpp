/*
 * Builds the programme guide of an M3U playlist from several XMLTV guides. load() takes each
 * guide's cached copy or a download, then a worker parses them, keeps only the channels the list
 * uses and picks, for each list channel, the first guide with programmes for it. The result is
 * swapped in on the interface thread, and the trimmed copies are saved. A generation counter,
 * bumped by load() and clear(), makes an older load drop its result after each await. programsOf()
 * turns the chosen guide channel's programmes into ProgramModel records, shifting their times and
 * judging archive by the channel's catch-up.
 */
#include "repositories/content/m3u/m3u_guide.h"

#include <QCoroFuture>
#include <QPointer>
#include <QtConcurrent>

#include <QCryptographicHash>

#include <cmath>

#include "logger_setup.h"
#include "repositories/player/m3u_catchup_address.h"
#include "repositories/player/player_repository.h"
#include "repositories/net/http_client.h"
#include "repositories/storage/storage_keys.h"
#include "repositories/storage/storage_repository.h"

// Held through a shared pointer to const and replaced whole by apply(), so programsOf() never sees
// a guide that is half built.
struct M3uGuide::Loaded {
    std::vector<XmltvGuide> guides; // one per address, the matched channels only
    // List channel id -> the guide that wins for it and its channel there.
    QHash<QString, std::pair<qint32, qint32>> channelOf;
};

namespace {

const vlog::Logger &log()
{
    return vlog::Logger::get(QStringLiteral("M3uGuide"));
}

// Example: "  BBC=One " is trimmed to "BBC=One", case-folded to "bbc=one", then loses "=" to give
// "bbcone".
QString normalised(const QString &text)
{
    QString t = text.trimmed().toCaseFolded();
    // Channel titles lose their "=" (as the records keep them); names in the
    // guide must compare alike.
    t.remove(QLatin1Char('='));
    return t;
}

// One guide address: what was downloaded (or its cached copy).
struct Source {
    QByteArray body;   // a download; "" when there is none
    QByteArray copy;   // the last good matched part, compressed ("" when none)
};

struct Read {
    XmltvGuide guide;  // the matched channels only
    QByteArray stored; // a new copy to keep ("" when the old one stays)
    QString error;     // why the download was not taken
};

// A download that parses wins: its matched channels are written out and parsed back from those
// bytes, so the guide in use and the copy to store hold the same data. A download that fails to
// parse falls back to the old copy, and its error is kept for the log. With neither a download nor
// a copy, the guide is empty.
Read readSource(const Source &source, const QList<M3uGuide::ChannelKey> &channels)
{
    Read r;
    if (!source.body.isEmpty()) {
        XmltvGuide all = XmltvGuide::parse(QByteArrayView(source.body), &r.error);
        if (r.error.isEmpty()) {
            std::vector<bool> keep(all.channels().size(), false);
            // Several list channels may point at one guide channel; marking it twice is harmless.
            for (const qint32 c : M3uGuide::match(all, channels))
                keep[std::size_t(c)] = true;
            r.stored = all.write(keep, true);
            r.guide = XmltvGuide::parse(QByteArrayView(r.stored));
            return r;
        }
    }
    if (!source.copy.isEmpty())
        r.guide = XmltvGuide::parse(QByteArrayView(source.copy));
    return r;
}

} // namespace

M3uGuide::M3uGuide(HttpClient &http, StorageRepository &storage) : m_http(http), m_storage(storage) {}

M3uGuide::~M3uGuide() = default;

// The same address always gives the same key: the saved-guide prefix, "-", then the first 16 hex
// digits of the address's SHA-1.
QString M3uGuide::storeKeyOf(const QString &url)
{
    const QByteArray digest = QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QString::fromLatin1(StorageKeys::savedM3uGuide) + QLatin1Char('-')
           + QString::fromLatin1(digest.left(16));
}

// A guide id that appears twice maps to the last channel with it, while a display name maps to the
// first. Example: a list channel whose tvg-id is not in the guide but whose title is "BBC One"
// matches the guide channel named "bbc one".
QHash<QString, qint32> M3uGuide::match(const XmltvGuide &guide, const QList<ChannelKey> &channels,
                                       bool withProgrammes)
{
    QHash<QString, qint32> byId, byName;
    const auto &list = guide.channels();
    for (std::size_t c = 0; c < list.size(); ++c) {
        qsizetype first = 0;
        // With `withProgrammes`, a guide without programmes for a channel cannot claim it, so a
        // later guide may.
        if (withProgrammes && guide.programmesOf(qint32(c), &first) == 0)
            continue;
        byId.insert(normalised(list[c].id), qint32(c));
        for (const QString &name : list[c].names) {
            const QString key = normalised(name);
            if (!byName.contains(key))
                byName.insert(key, qint32(c));
        }
    }
    QHash<QString, qint32> out;
    for (const ChannelKey &channel : channels) {
        // An empty tvg-id skips the id lookup entirely rather than looking up an empty key.
        qint32 found = channel.guideId.isEmpty() ? -1 : byId.value(normalised(channel.guideId), -1);
        if (found < 0)
            found = byName.value(normalised(channel.title), -1);
        if (found >= 0)
            out.insert(channel.id, found);
    }
    return out;
}

void M3uGuide::clear()
{
    // Bumping the generation makes any load in progress give up at its next check.
    ++m_generation;
    m_guide.reset();
    m_catchup.clear();
    m_loaded = false;
}

void M3uGuide::apply(std::shared_ptr<const Loaded> guide)
{
    m_guide = std::move(guide);
    m_loaded = true;
    emit loaded();
}

QCoro::Task<> M3uGuide::load(QStringList urls, ChannelList channels, bool useCache)
{
    // The guide in place stays until the new one is: a refresh that fails
    // never leaves the screens without one.
    ++m_generation;
    m_catchup.clear();
    const quint64 generation = m_generation;
    const QPointer<M3uGuide> self(this);
    // `self` guards against the object being destroyed while the coroutine waits. The generation
    // check catches a newer load() or clear().
    auto current = [&] { return self && m_generation == generation; };
    // The catch-up table is refilled at once, so programsOf() uses the new list's catch-up even
    // while the previous guide is still in place.
    for (const ChannelPtr &c : channels)
        if (c && c->catchup)
            m_catchup.insert(c->id, c->catchup);
    urls.removeDuplicates();
    urls.removeAll(QString());
    // A list that names no guide has none, whatever an older copy says.
    if (urls.isEmpty()) {
        clear();
        co_return;
    }
    // Remembered so that copies are saved only if the same playlist is still open when parsing
    // ends.
    const QString store = m_storage.currentPlaylistStoreName();

    QList<ChannelKey> keys;
    keys.reserve(channels.size());
    for (const ChannelPtr &c : channels)
        if (c)
            keys.append({c->id, c->epgChannelId, c->title});
    // Only the keys' texts are needed from here on; this drops the list's hold on the channel
    // records.
    channels.clear();

    QList<Source> sources;
    bool any = false;
    for (qsizetype i = 0; i < urls.size(); ++i) {
        Source source;
        // A store that cannot be read is treated as having no copy.
        try {
            source.copy = QByteArray::fromBase64(m_storage.getStringData(storeKeyOf(urls.at(i))).toLatin1());
        } catch (const std::exception &) {
        }
        // A download happens unless the cache is allowed and a copy exists.
        if (!useCache || source.copy.isEmpty()) {
            try {
                QCoro::Task<QByteArray> request = m_http.get(QUrl(urls.at(i)), HttpClient::Pace::guide);
                source.body = co_await request;
            } catch (const std::exception &e) {
                // The message never holds the address (it may carry a password).
                if (self)
                    log().warning(QStringLiteral("guide %1 of %2 could not be fetched%3: %4")
                                      .arg(i + 1).arg(urls.size())
                                      .arg(source.copy.isEmpty() ? QString() : QStringLiteral(" (its last copy stays)"))
                                      .arg(QString::fromUtf8(e.what())));
            }
            if (!current())
                co_return;
        }
        any = any || !source.body.isEmpty() || !source.copy.isEmpty();
        sources.append(source);
    }
    // With nothing to read, the guide already in place stays.
    if (!any)
        co_return;

    // The job works only on its own copies of the sources and keys; it touches no member, since it
    // runs on a worker thread.
    auto job = [sources, keys] {
        std::vector<Read> reads;
        reads.reserve(std::size_t(sources.size()));
        for (const Source &source : sources)
            reads.push_back(readSource(source, keys));
        auto loaded = std::make_shared<Loaded>();
        for (Read &r : reads)
            loaded->guides.push_back(std::move(r.guide));
        // For each channel the first guide with programmes for it wins.
        for (qint32 g = 0; g < qint32(loaded->guides.size()); ++g) {
            const QHash<QString, qint32> m = M3uGuide::match(loaded->guides[std::size_t(g)], keys, true);
            for (auto it = m.begin(); it != m.end(); ++it)
                if (!loaded->channelOf.contains(it.key()))
                    loaded->channelOf.insert(it.key(), {g, it.value()});
        }
        // The guides were moved into `loaded`; emptying them leaves each read carrying back only
        // its copy to store and its error.
        for (Read &r : reads)
            r.guide = XmltvGuide();
        return std::make_pair(std::shared_ptr<const Loaded>(loaded), reads);
    };
    QFuture<std::pair<std::shared_ptr<const Loaded>, std::vector<Read>>> future = QtConcurrent::run(job);
    auto [loaded, reads] = co_await future;
    if (!current())
        co_return;
    for (std::size_t i = 0; i < reads.size(); ++i) {
        const Read &r = reads[i];
        if (!r.error.isEmpty())
            log().warning(QStringLiteral("guide %1 of %2 not read%3: %4")
                              .arg(i + 1).arg(reads.size())
                              .arg(sources.at(qsizetype(i)).copy.isEmpty() ? QString()
                                                                           : QStringLiteral(" (its last copy stays)"))
                              .arg(r.error));
        // Copies are stored as Base64 text, and only while the same playlist's store is still
        // current.
        if (!r.stored.isEmpty() && m_storage.currentPlaylistStoreName() == store) {
            try {
                m_storage.saveStringData(storeKeyOf(urls.at(qsizetype(i))), QString::fromLatin1(r.stored.toBase64()));
            } catch (const std::exception &) {
            }
        }
    }
    // If no list channel matched any guide, the previous guide stays and no loaded() is emitted.
    if (!loaded->channelOf.isEmpty())
        apply(loaded);
}

ProgramGuide M3uGuide::programsOf(const QString &channelId, const QDateTime &now) const
{
    ProgramGuide out;
    if (!m_guide)
        return out;
    const auto found = m_guide->channelOf.constFind(channelId);
    if (found == m_guide->channelOf.constEnd())
        return out;
    const XmltvGuide &guide = m_guide->guides[std::size_t(found->first)];
    qsizetype first = 0;
    const qsizetype count = guide.programmesOf(found->second, &first);
    if (count == 0)
        return out;
    const qint64 nowSecs = now.toSecsSinceEpoch();
    // Whether a programme can be played back is judged by the real clock.
    const qint64 clock = m_clock ? m_clock() : QDateTime::currentSecsSinceEpoch();
    const M3uCatchupPtr catchup = m_catchup.value(channelId);
    // Hours are turned into seconds. Example: a setting of 1 plus a tvg-shift of -0.5 gives 0.5 ×
    // 3600 = 1800, added to every start and stop.
    const qint64 shift = qint64(std::llround(
        (PlayerRepository::guideShift(m_storage) + (catchup ? catchup->guideShift : 0)) * 3600));
    const auto &programmes = guide.programmes();
    for (qsizetype i = first; i < first + count; ++i) {
        XmltvGuide::Programme p = programmes[std::size_t(i)];
        p.start += shift;
        p.stop += shift;
        QString title = guide.text(p.title);
        // A programme with no title shows its subtitle instead. A subtitle that differs from the
        // title goes before the description.
        if (title.isEmpty())
            title = guide.text(p.subTitle);
        QString description = guide.text(p.description);
        const QString subTitle = guide.text(p.subTitle);
        if (!subTitle.isEmpty() && subTitle != title)
            description = description.isEmpty() ? subTitle : subTitle + QLatin1Char('\n') + description;
        // Screens read guide texts in the provider's Base64 form.
        ProgramPtr program = ProgramModel::fromJson(QVariantMap{
            {QStringLiteral("id"), QString::number(p.start)},
            {QStringLiteral("title"), title.isEmpty() ? QString() : QString::fromLatin1(title.toUtf8().toBase64())},
            {QStringLiteral("start_timestamp"), QString::number(p.start)},
            {QStringLiteral("stop_timestamp"), QString::number(p.stop)},
            {QStringLiteral("description"), QString::fromLatin1(description.toUtf8().toBase64())},
            {QStringLiteral("has_archive"),
             m3u_catchup::availability(catchup.get(), p.start, clock) == m3u_catchup::Refusal::none
                 ? QStringLiteral("1") : QStringLiteral("0")},
        });
        program->catchupId = guide.text(p.catchupId);
        // The current programme is the first whose shifted times contain `now`; archive, by
        // contrast, is judged against the real clock.
        if (!out.currentProgram && p.start <= nowSecs && nowSecs < p.stop)
            out.currentProgram = program;
        out.programs.append(std::move(program));
    }
    out.found = true;
    return out;
}
