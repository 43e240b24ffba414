#include "player/mpv_properties.h"

#include <QRegularExpression>
#include <QStringList>

#include <clocale>
#include <vector>

#include "logger_setup.h"
#include "player/mpv_names.h"

namespace MpvProperties {

namespace {

void setOption(mpv_handle *h, const char *name, const char *value)
{
    // Options unknown to this libmpv build are skipped on purpose.
    mpv_set_option_string(h, name, value);
}

void setOptions(mpv_handle *h)
{
    setOption(h, "vo", "libmpv");
    setOption(h, "idle", "yes");
    // Keep the last frame at the end instead of a black picture.
    setOption(h, "keep-open", "yes");
    setOption(h, "terminal", "no");
    setOption(h, "input-default-bindings", "no");
    setOption(h, "input-vo-keyboard", "no");
    setOption(h, "osc", "no");
    setOption(h, "ytdl", "no");
    setOption(h, "load-scripts", "no");
    setOption(h, "load-stats-overlay", "no");
    setOption(h, "load-osd-console", "no");
    setOption(h, "audio-display", "no");
    setOption(h, "volume-max", "200");
    // Fit inside keeping the aspect ratio, black bars, centred, fast scaling.
    setOption(h, "keepaspect", "yes");
    setOption(h, "background", "#000000");
    setOption(h, "scale", "bilinear");
    setOption(h, "dscale", "bilinear");
    setOption(h, "cscale", "bilinear");
    setOption(h, "sub-font", "Roboto Medium");
    setOption(h, "sub-align-x", "center");
    setOption(h, "sub-border-size", "0");
    setOption(h, "sub-shadow-offset", "0");
    setOption(h, "audio-client-name", "vantiro-player-pro");
    // Without a sound device, keep the audio track (and its clock) on a null output.
    setOption(h, "audio-fallback-to-null", "yes");
}

void observe(mpv_handle *h)
{
    for (quint64 id : {pause, timePos, volume, audioId, subtitleId})
        mpv_observe_property(h, id, readSpec(id).name, MPV_FORMAT_NONE);
    mpv_observe_property(h, duration, MpvNames::duration, MPV_FORMAT_DOUBLE);
    mpv_observe_property(h, pausedForCache, MpvNames::pausedForCache, MPV_FORMAT_FLAG);
    mpv_observe_property(h, trackList, MpvNames::trackList, MPV_FORMAT_NODE);
    mpv_observe_property(h, cacheTime, MpvNames::demuxerCacheTime, MPV_FORMAT_DOUBLE);
    mpv_observe_property(h, seekable, MpvNames::seekable, MPV_FORMAT_FLAG);
    // With keep-open the end of a media is no end-file event but this flag.
    mpv_observe_property(h, eofReached, MpvNames::eofReached, MPV_FORMAT_FLAG);
}

QString nodeString(const mpv_node &node)
{
    return node.format == MPV_FORMAT_STRING ? QString::fromUtf8(node.u.string) : QString();
}

// One entry of "track-list" with its type ("audio", "sub", "video").
PlayerTrack trackOf(const mpv_node_list &map, QString *type)
{
    PlayerTrack track;
    for (int k = 0; k < map.num; ++k) {
        const char *key = map.keys[k];
        const mpv_node &value = map.values[k];
        if (qstrcmp(key, "id") == 0 && value.format == MPV_FORMAT_INT64)
            track.id = QString::number(value.u.int64);
        else if (qstrcmp(key, "type") == 0)
            *type = nodeString(value);
        else if (qstrcmp(key, "title") == 0)
            track.title = nodeString(value);
        else if (qstrcmp(key, "lang") == 0)
            track.language = nodeString(value);
        else if (value.format == MPV_FORMAT_FLAG && qstrcmp(key, "forced") == 0)
            track.forced = value.u.flag;
        else if (value.format == MPV_FORMAT_FLAG && qstrcmp(key, "default") == 0)
            track.isDefault = value.u.flag;
        // Newer engines tell it; older ones leave it to the title (below).
        else if (value.format == MPV_FORMAT_FLAG && qstrcmp(key, "hearing-impaired") == 0)
            track.hearingImpaired = value.u.flag;
    }
    // Files made before the mark existed say so in the title.
    static const QRegularExpression sdh(QStringLiteral("\\b(SDH|CC|hearing[ -]impaired)\\b"),
                                        QRegularExpression::CaseInsensitiveOption);
    if (!track.hearingImpaired && sdh.match(track.title).hasMatch())
        track.hearingImpaired = true;
    return track;
}

} // namespace

ReadSpec readSpec(quint64 id)
{
    switch (id) {
    case pause: return {MpvNames::pause, MPV_FORMAT_FLAG};
    case timePos: return {MpvNames::timePos, MPV_FORMAT_DOUBLE};
    case volume: return {MpvNames::volume, MPV_FORMAT_DOUBLE};
    case audioId: return {MpvNames::audioId, MPV_FORMAT_STRING};
    case subtitleId: return {MpvNames::subtitleId, MPV_FORMAT_STRING};
    default: return {nullptr, MPV_FORMAT_NONE};
    }
}

mpv_handle *createEngine()
{
    // mpv parses numbers with the C locale; Qt may have set another one.
    std::setlocale(LC_NUMERIC, "C");
    mpv_handle *h = mpv_create();
    if (!h) {
        vlog::diagnostic(QStringLiteral("Vantiro Player Pro: the player engine could not be created"));
        return nullptr;
    }
    setOptions(h);
    if (mpv_initialize(h) < 0) {
        vlog::diagnostic(QStringLiteral("Vantiro Player Pro: the player engine could not start"));
        mpv_terminate_destroy(h);
        return nullptr;
    }
    // What the program changes itself comes as bare notices and is read back
    // in order (see PropertyReads); the rest comes with its values.
    observe(h);
    return h;
}

TrackLists readTrackList(const mpv_node &node)
{
    const PlayerTrack autoTrack{QStringLiteral("auto"), {}, {}};
    const PlayerTrack noTrack{QStringLiteral("no"), {}, {}};
    TrackLists lists{{autoTrack, noTrack}, {autoTrack, noTrack}};
    if (node.format != MPV_FORMAT_NODE_ARRAY)
        return lists;
    for (int i = 0; i < node.u.list->num; ++i) {
        const mpv_node &entry = node.u.list->values[i];
        if (entry.format != MPV_FORMAT_NODE_MAP)
            continue;
        QString type;
        const PlayerTrack track = trackOf(*entry.u.list, &type);
        if (track.id.isEmpty())
            continue;
        if (type == QLatin1String("audio"))
            lists.audio.append(track);
        else if (type == QLatin1String("sub"))
            lists.subtitles.append(track);
    }
    return lists;
}

// Named arguments keep this independent of the position of loadfile's
// options argument, which moved between mpv versions.
void loadWithOptions(mpv_handle *handle, quint64 token, const QByteArray &url,
                     const StreamOptions &options)
{
    std::vector<QByteArray> keys;
    std::vector<QByteArray> values;
    auto option = [&](const char *key, const QString &value) {
        if (value.isEmpty())
            return;
        keys.emplace_back(key);
        values.push_back(value.toUtf8());
    };
    option(MpvNames::userAgent, options.userAgent);
    option(MpvNames::referrer, options.referrer);
    // A list option: its items are separated by commas, so a comma inside a
    // header is escaped.
    QStringList headers;
    for (QString header : options.headers)
        headers << header.replace(QLatin1Char(','), QLatin1String("\\,"));
    option(MpvNames::httpHeaderFields, headers.join(QLatin1Char(',')));

    std::vector<mpv_node> optionValues(values.size());
    std::vector<char *> optionKeys(keys.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        optionValues[i].format = MPV_FORMAT_STRING;
        optionValues[i].u.string = values[i].data();
        optionKeys[i] = keys[i].data();
    }
    mpv_node_list optionList{int(values.size()), optionValues.data(), optionKeys.data()};

    QByteArray name(MpvNames::cmdLoadfile), urlCopy(url), flags("replace");
    char *argKeys[] = {const_cast<char *>("name"), const_cast<char *>("url"),
                       const_cast<char *>("flags"), const_cast<char *>("options")};
    mpv_node argValues[4];
    argValues[0].format = MPV_FORMAT_STRING;
    argValues[0].u.string = name.data();
    argValues[1].format = MPV_FORMAT_STRING;
    argValues[1].u.string = urlCopy.data();
    argValues[2].format = MPV_FORMAT_STRING;
    argValues[2].u.string = flags.data();
    argValues[3].format = MPV_FORMAT_NODE_MAP;
    argValues[3].u.list = &optionList;
    mpv_node_list argList{4, argValues, argKeys};
    mpv_node command;
    command.format = MPV_FORMAT_NODE_MAP;
    command.u.list = &argList;
    // mpv copies the command before this returns.
    mpv_command_node_async(handle, token, &command);
}

} // namespace MpvProperties
