#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "models/channel_model.h"
#include "player/mpv_player.h"
#include "views/contents/live_reconnect.h"
#include "shared/utils/enums.h"

class BlocContext;

// The logic of the live channel player: choosing the address (live or
// catch-up), not reopening what already plays, play/pause from the input and
// the programme skip in catch-up mode. Uses a given engine or owns its own.
class ChannelPlayerController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Set before first use to share an engine; otherwise one is created here.
    Q_PROPERTY(MpvPlayer *player READ player WRITE setPlayer NOTIFY playerChanged)
    Q_PROPERTY(QString contentKind READ contentKind WRITE setContentKind NOTIFY itemChanged)
    Q_PROPERTY(bool play READ play WRITE setPlay NOTIFY playChanged)
    // Channel by id, looked up in the content state's channels.
    Q_PROPERTY(QString channelId READ channelId WRITE setChannelId NOTIFY itemChanged)
    // {id, title, icon, programs: [{title, start, stop, hasArchive}]} for the control bar.
    Q_PROPERTY(QVariantMap item READ item NOTIFY itemChanged)
    Q_PROPERTY(QVariantList programs READ programs NOTIFY programsChanged)
    Q_PROPERTY(int selectedProgramIndex READ selectedProgramIndex NOTIFY programsChanged)
    Q_PROPERTY(bool catchUp READ catchUp NOTIFY itemChanged)
    // Live: whether the screen around has a channel before or after this one
    // (its next/previous runs on skipRequested). The desktop's media controls
    // offer previous and next by these.
    Q_PROPERTY(bool canSkipPrevious MEMBER m_canSkipPrevious NOTIFY skipChanged)
    Q_PROPERTY(bool canSkipNext MEMBER m_canSkipNext NOTIFY skipChanged)
    // A dropped live stream waits to be opened again; seconds of the wait.
    Q_PROPERTY(bool reconnecting READ reconnecting NOTIFY reconnectingChanged)
    Q_PROPERTY(int reconnectSeconds READ reconnectSeconds NOTIFY reconnectingChanged)
public:
    explicit ChannelPlayerController(QObject *parent = nullptr);
    ~ChannelPlayerController() override;

    MpvPlayer *player();
    void setPlayer(MpvPlayer *player);
    bool ownsPlayer() const { return m_owned; }
    QString contentKind() const { return contentsTypeName(m_kind); }
    void setContentKind(const QString &kind);
    bool play() const { return m_play; }
    void setPlay(bool play);
    QString channelId() const { return m_channel ? m_channel->id : QString(); }
    void setChannelId(const QString &id);
    void setChannel(ChannelPtr channel);
    bool catchUp() const { return m_kind == ContentsType::program; }
    QVariantMap item() const;
    QVariantList programs() const;
    int selectedProgramIndex() const;

    // The address for the channel and the selected programme; "" for none.
    QString chooseAddress() const;
    // Opens the address unless it already plays, then plays or pauses.
    Q_INVOKABLE void redraw();
    // Catch-up: next or previous programme (with archive) of the guide.
    Q_INVOKABLE void programSkip(bool next);
    // The control bar's and the desktop's next/previous: the programme in
    // catch-up, else the screen's channel (skipRequested).
    Q_INVOKABLE void skip(bool next);
    void programSelected();
    // The channel's guide arrived: the control bar reads it from `item`.
    Q_INVOKABLE void refreshItem() { emit itemChanged(); }

    void setBlocContext(BlocContext *context) { m_blocs = context; }

    bool reconnecting() const { return m_reconnect.waiting(); }
    int reconnectSeconds() const { return m_reconnect.delaySeconds(); }
    LiveReconnect &reconnect() { return m_reconnect; }

signals:
    void playerChanged();
    void itemChanged();
    void playChanged();
    void programsChanged();
    void skipChanged();
    // Live: next or previous channel asked for.
    void skipRequested(bool next);
    void reconnectingChanged();

private:
    BlocContext *blocs() const;
    void ensurePlayer(bool notify = true);
    // Tells the desktop's media controls what plays (the engine may be lent).
    void publishNowPlaying();
    void watchPlayer();
    void onDropped();
    void reopen();

    QPointer<MpvPlayer> m_player;
    bool m_owned = false;
    bool m_styled = false;
    BlocContext *m_blocs = nullptr;
    ContentsType m_kind = ContentsType::channel;
    bool m_play = true;
    ChannelPtr m_channel;
    bool m_canSkipPrevious = false;
    bool m_canSkipNext = false;
    LiveReconnect m_reconnect;
    int m_framesAtRetry = -1; // frames drawn when the last attempt began
};
