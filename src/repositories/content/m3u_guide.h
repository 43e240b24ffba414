#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QStringList>

#include <memory>

#include "models/channel_model.h"
#include "repositories/content/xmltv_guide.h"

class HttpClient;
class StorageRepository;
struct ProgramGuide;

// The programme guide of the open M3U playlist, from the XMLTV guides its
// header names, matched to its channels: by tvg-id to a guide channel's id,
// else by the channel's title to a display name, ignoring case.
//
// Loaded in the background after the catalogue; until it is in place (or when
// it cannot be had) every channel simply has no guide. Only the matched
// channels of a downloaded guide are kept, and that part is also cached in
// the playlist's store, so a load within the refresh period needs no download.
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

    // Which guide channel each catalogue channel shows: channel id -> index
    // into guide.channels(). Pure; runs on a worker.
    struct ChannelKey {
        QString id;
        QString guideId; // tvg-id
        QString title;
    };
    static QHash<QString, qint32> match(const XmltvGuide &guide, const QList<ChannelKey> &channels);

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
};
