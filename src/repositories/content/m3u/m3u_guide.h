#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

#include "models/channel_model.h"
#include "models/m3u_catchup.h"
#include "models/program_guide.h"
#include "repositories/content/xmltv/xmltv_guide.h"

class HttpClient;
class StorageRepository;

// The programme guide of the open M3U playlist, from several XMLTV guides
// (the ones the user added to the playlist, then the ones its header names),
// matched to its channels: by tvg-id to a guide channel's id, else by the
// channel's title to a display name, ignoring case. For each channel the
// first guide that has programmes for it wins.
//
// Loaded in the background after the catalogue; until it is in place (or when
// it cannot be had) every channel simply has no guide. Only the matched
// channels of a downloaded guide are kept, and that part is also cached in
// the playlist's store, one copy per guide address, so a load within the
// refresh period needs no download and a guide that fails to download or to
// read keeps its last good copy.
//
// Programme times are shown moved by the guide shift (the setting's plus the
// channel's tvg-shift); a programme of a channel with catch-up has archive
// when it can be played back.
// Lives on the interface thread; parsing runs on a worker.
class M3uGuide : public QObject {
    Q_OBJECT
public:
    M3uGuide(HttpClient &http, StorageRepository &storage);
    ~M3uGuide() override;

    // Replaces the guide with the one of these addresses for these channels:
    // the cached copy when `useCache` and there is one, else a download (the
    // cached copy again when every download fails). Completes when the new
    // guide is in place or the load was given up; a later load() or clear()
    // makes this one drop its result.
    QCoro::Task<> load(QStringList urls, ChannelList channels, bool useCache);
    // No guide (another playlist is opened).
    void clear();

    bool isLoaded() const { return m_loaded; }
    // The programmes of one channel of the list (by its id), in time order;
    // "found" is false when the channel has none.
    ProgramGuide programsOf(const QString &channelId, const QDateTime &now) const;

    // Where the cached copy of the guide at `url` is kept in the playlist's store.
    static QString storeKeyOf(const QString &url);
    // The clock that decides which programmes have archive (tests set it).
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

    // Which guide channel each catalogue channel shows: channel id -> index
    // into guide.channels(); only guide channels with programmes when
    // `withProgrammes`. Pure; runs on a worker.
    struct ChannelKey {
        QString id;
        QString guideId; // tvg-id
        QString title;
    };
    static QHash<QString, qint32> match(const XmltvGuide &guide, const QList<ChannelKey> &channels,
                                        bool withProgrammes = false);

    // A guide in place: the matched channels and which one each list channel shows.
    struct Loaded;

signals:
    // A new guide is in place (screens showing a guide may ask again).
    void loaded();

private:
    void apply(std::shared_ptr<const Loaded> guide);

    HttpClient &m_http;
    StorageRepository &m_storage;
    quint64 m_generation = 0;
    bool m_loaded = false;
    std::shared_ptr<const Loaded> m_guide;
    QHash<QString, M3uCatchupPtr> m_catchup; // channels with catch-up or a shift
    std::function<qint64()> m_clock;
};
