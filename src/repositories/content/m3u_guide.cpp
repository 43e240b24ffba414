/*
 * Fetches the XMLTV guides named in an M3U list's header, merges them, keeps only the guide
 * channels that some catalogue channel matches, and answers per-channel programme queries from
 * that reduced guide. load() runs on the interface thread and sends parsing and matching to
 * QtConcurrent workers through fromStored and fromDownloads. A generation counter, raised by
 * clear() at the start of every load, lets an older load see after each await that it was
 * overtaken and drop its result. apply() installs the shared Loaded and emits loaded().
 */
#include "repositories/content/m3u_guide.h"

#include <QCoroFuture>
#include <QPointer>
#include <QtConcurrent>

#include "logger_setup.h"
#include "repositories/content/content_repository.h"
#include "repositories/net/http_client.h"
#include "repositories/storage/storage_keys.h"
#include "repositories/storage/storage_repository.h"

// channelOf maps a catalogue channel id to an index into this guide's channels(); the indices are
// only valid for this guide.
struct M3uGuide::Loaded {
    XmltvGuide guide; // the matched channels only
    QHash<QString, qint32> channelOf;
};

namespace {

const vlog::Logger &log()
{
    return vlog::Logger::get(QStringLiteral("M3uGuide"));
}

// Example: " News=HD " becomes "newshd". Both the guide names and the list's ids and titles pass
// through here, so the hash lookups in match compare like with like.
QString normalised(const QString &text)
{
    QString t = text.trimmed().toCaseFolded();
    // Channel titles lose their "=" (as the records keep them); names in the
    // guide must compare alike.
    t.remove(QLatin1Char('='));
    return t;
}

struct Built {
    std::shared_ptr<const M3uGuide::Loaded> loaded;
    QByteArray stored; // the matched part, compressed, for the cache ("" when nothing to keep)
    QString error;
};

// The matched part of a guide as it is cached, read back and matched again.
Built fromStored(const QByteArray &stored, const QList<M3uGuide::ChannelKey> &channels)
{
    Built b;
    auto loaded = std::make_shared<M3uGuide::Loaded>();
    loaded->guide = XmltvGuide::parse(QByteArrayView(stored), &b.error);
    loaded->channelOf = M3uGuide::match(loaded->guide, channels);
    b.loaded = loaded;
    b.stored = stored;
    return b;
}

Built fromDownloads(const QList<QByteArray> &bodies, const QList<M3uGuide::ChannelKey> &channels)
{
    XmltvGuide all;
    QStringList errors;
    for (qsizetype i = 0; i < bodies.size(); ++i) {
        QString error;
        XmltvGuide one = XmltvGuide::parse(QByteArrayView(bodies.at(i)), &error);
        if (!error.isEmpty())
            errors << QStringLiteral("guide %1 of %2: %3").arg(i + 1).arg(bodies.size()).arg(error);
        else
            all.merge(std::move(one));
    }
    // keep[c] marks guide channel c as shown by at least one catalogue channel; when nothing
    // matched, Built stays empty and load() neither applies nor saves.
    std::vector<bool> keep(all.channels().size(), false);
    bool any = false;
    const QHash<QString, qint32> matched = M3uGuide::match(all, channels);
    for (const qint32 c : matched) {
        keep[std::size_t(c)] = true;
        any = true;
    }
    Built b;
    // The reduced guide is written and parsed again through fromStored, so channelOf indexes the
    // kept channels and not positions in the merged guide, and the cached bytes give the same
    // result.
    if (any)
        b = fromStored(all.write(keep, true), channels);
    b.error = errors.join(QStringLiteral("; "));
    return b;
}

} // namespace

M3uGuide::M3uGuide(HttpClient &http, StorageRepository &storage) : m_http(http), m_storage(storage) {}

M3uGuide::~M3uGuide() = default;

// Ids are indexed first: when two guide channels share a normalised id, insert keeps the later
// one, while a display name keeps the first channel that used it. Example: guide channel 0 with id
// "One.uk" and name "One"; a channel with tvg-id "one.uk" maps to 0, and one with no tvg-id and
// title "ONE" maps to 0 through the name. Unmatched channels are left out.
QHash<QString, qint32> M3uGuide::match(const XmltvGuide &guide, const QList<ChannelKey> &channels)
{
    QHash<QString, qint32> byId, byName;
    const auto &list = guide.channels();
    for (std::size_t c = 0; c < list.size(); ++c) {
        byId.insert(normalised(list[c].id), qint32(c));
        for (const QString &name : list[c].names) {
            const QString key = normalised(name);
            if (!byName.contains(key))
                byName.insert(key, qint32(c));
        }
    }
    QHash<QString, qint32> out;
    for (const ChannelKey &channel : channels) {
        qint32 found = channel.guideId.isEmpty() ? -1 : byId.value(normalised(channel.guideId), -1);
        if (found < 0)
            found = byName.value(normalised(channel.title), -1);
        if (found >= 0)
            out.insert(channel.id, found);
    }
    return out;
}

// A load still in flight sees the raised generation at its next check and returns without
// applying.
void M3uGuide::clear()
{
    ++m_generation;
    m_guide.reset();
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
    // clear() comes first, so the old guide is gone even when this load returns early; the
    // generation is read after it.
    clear();
    const quint64 generation = m_generation;
    const QPointer<M3uGuide> self(this);
    auto current = [&] { return self && m_generation == generation; };
    // A list that names no guide has none, whatever an older copy says.
    if (urls.isEmpty())
        co_return;
    // Read before any await, so a save after the downloads is skipped when another playlist's
    // store has become current meanwhile.
    const QString store = m_storage.currentPlaylistStoreName();
    const QString key = QString::fromLatin1(StorageKeys::savedM3uGuide);

    QList<ChannelKey> keys;
    keys.reserve(channels.size());
    for (const ChannelPtr &c : channels)
        if (c)
            keys.append({c->id, c->epgChannelId, c->title});
    channels.clear();

    // A missing or unreadable cache entry leaves cached empty, which only means a download is
    // needed.
    QByteArray cached;
    try {
        cached = QByteArray::fromBase64(m_storage.getStringData(key).toLatin1());
    } catch (const std::exception &) {
    }

    Built built;
    if (useCache && !cached.isEmpty()) {
        QFuture<Built> job = QtConcurrent::run([cached, keys] { return fromStored(cached, keys); });
        built = co_await job;
    } else {
        QList<QByteArray> bodies;
        for (qsizetype i = 0; i < urls.size(); ++i) {
            try {
                QCoro::Task<QByteArray> request = m_http.get(QUrl(urls.at(i)));
                bodies.append(co_await request);
            } catch (const std::exception &e) {
                // The message never holds the address (it may carry a password).
                if (self)
                    log().warning(QStringLiteral("guide %1 of %2 could not be fetched: %3")
                                      .arg(i + 1).arg(urls.size()).arg(QString::fromUtf8(e.what())));
            }
            if (!current())
                co_return;
        }
        if (bodies.isEmpty() && cached.isEmpty())
            co_return;
        // Every download failed: the cached copy is used even when useCache was false.
        if (bodies.isEmpty()) {
            QFuture<Built> job = QtConcurrent::run([cached, keys] { return fromStored(cached, keys); });
            built = co_await job;
        } else {
            QFuture<Built> job = QtConcurrent::run([bodies, keys] { return fromDownloads(bodies, keys); });
            built = co_await job;
            // Saved only while this load is still current, something was matched, and the store is
            // the one that was open when the load began.
            if (current() && !built.stored.isEmpty() && m_storage.currentPlaylistStoreName() == store) {
                try {
                    m_storage.saveStringData(key, QString::fromLatin1(built.stored.toBase64()));
                } catch (const std::exception &) {
                }
            }
        }
    }
    if (!current())
        co_return;
    if (!built.error.isEmpty())
        log().warning(QStringLiteral("programme guide not read: %1").arg(built.error));
    if (built.loaded)
        apply(built.loaded);
}

ProgramGuide M3uGuide::programsOf(const QString &channelId, const QDateTime &now) const
{
    ProgramGuide out;
    if (!m_guide)
        return out;
    const qint32 channel = m_guide->channelOf.value(channelId, -1);
    qsizetype first = 0;
    const qsizetype count = m_guide->guide.programmesOf(channel, &first);
    if (count == 0)
        return out;
    const qint64 nowSecs = now.toSecsSinceEpoch();
    const auto &programmes = m_guide->guide.programmes();
    for (qsizetype i = first; i < first + count; ++i) {
        const XmltvGuide::Programme &p = programmes[std::size_t(i)];
        QString title = m_guide->guide.text(p.title);
        // A programme with no title takes its sub-title as title. The sub-title is put before the
        // description only when it differs from the title: title "News", sub-title "Late",
        // description "Headlines" gives "Late\nHeadlines".
        if (title.isEmpty())
            title = m_guide->guide.text(p.subTitle);
        QString description = m_guide->guide.text(p.description);
        const QString subTitle = m_guide->guide.text(p.subTitle);
        if (!subTitle.isEmpty() && subTitle != title)
            description = description.isEmpty() ? subTitle : subTitle + QLatin1Char('\n') + description;
        // Screens read guide texts in the provider's Base64 form.
        ProgramPtr program = ProgramModel::fromJson(QVariantMap{
            {QStringLiteral("id"), QString::number(p.start)},
            {QStringLiteral("title"), title.isEmpty() ? QString() : QString::fromLatin1(title.toUtf8().toBase64())},
            {QStringLiteral("start_timestamp"), QString::number(p.start)},
            {QStringLiteral("stop_timestamp"), QString::number(p.stop)},
            {QStringLiteral("description"), QString::fromLatin1(description.toUtf8().toBase64())},
        });
        // The first programme whose range holds now (start inclusive, stop exclusive) is the
        // current one; a later overlapping one does not replace it.
        if (!out.currentProgram && p.start <= nowSecs && nowSecs < p.stop)
            out.currentProgram = program;
        out.programs.append(std::move(program));
    }
    out.found = true;
    return out;
}
