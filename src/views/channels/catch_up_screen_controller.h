#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "blocs/list_models/content_list_models.h"
#include "models/channel_model.h"

class ContentBloc;
struct ProgramGuide;

// The logic of the catch-up screen: the channel's guide split by local day,
// today highlighted, the programmes of the chosen day handed to the content
// state (where the catch-up player reads them), the keyboard table and the
// rule for what may play. CatchUpScreen.qml lays it out.
class CatchUpScreenController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString channelId READ channelId WRITE setChannelId NOTIFY channelChanged)
    Q_PROPERTY(QString channelTitle READ channelTitle NOTIFY channelChanged)
    Q_PROPERTY(QString channelIcon READ channelIcon NOTIFY channelChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    // [{day: "yyyy-MM-dd", weekday: "Tuesday", date: "Dec 15"}], in order of first appearance.
    Q_PROPERTY(QVariantList days READ days NOTIFY daysChanged)
    Q_PROPERTY(int dayIndex READ dayIndex NOTIFY dayIndexChanged)
    // The programmes of the chosen day.
    Q_PROPERTY(ProgramListModel *programs READ programs CONSTANT)
    // The highlighted programme: the content state's selected one.
    Q_PROPERTY(int programIndex READ programIndex NOTIFY programIndexChanged)
    // The programme running now ("" when the guide has none).
    Q_PROPERTY(QString liveProgramId READ liveProgramId NOTIFY loadedChanged)
    Q_PROPERTY(QString liveProgramStart READ liveProgramStart NOTIFY loadedChanged)
    Q_PROPERTY(bool daysActive READ daysActive NOTIFY daysActiveChanged)
    Q_PROPERTY(bool playerClosed READ playerClosed WRITE setPlayerClosed NOTIFY playerClosedChanged)
public:
    explicit CatchUpScreenController(QObject *parent = nullptr);

    QString channelId() const { return m_channel ? m_channel->id : QString(); }
    void setChannelId(const QString &id);
    QString channelTitle() const { return m_channel ? m_channel->title : QString(); }
    QString channelIcon() const { return m_channel ? m_channel->icon.toString() : QString(); }
    bool loaded() const { return m_loaded; }
    QVariantList days() const;
    int dayIndex() const { return m_dayIndex; }
    ProgramListModel *programs() { return &m_dayPrograms; }
    int programIndex() const { return m_programIndex; }
    QString liveProgramId() const { return m_current ? m_current->id : QString(); }
    QString liveProgramStart() const { return m_current ? m_current->startTimestamp : QString(); }
    bool daysActive() const { return m_daysActive; }
    bool playerClosed() const { return m_playerClosed; }
    void setPlayerClosed(bool closed);

    // --- what the screen calls ----------------------------------------------
    // Fetches the guide once (the screen shows a loading indicator until then).
    Q_INVOKABLE void load();
    // A click on (or Enter over) the day at `row`.
    Q_INVOKABLE void chooseDay(int row);
    // One key press; true when handled. Keys count only while no player is open.
    Q_INVOKABLE bool handleKey(int key);
    // A click on the programme at `row` of the chosen day: one with archive
    // opens the player (`playRequested`) once it is the selected programme;
    // others show "Unavailable to play the program".
    Q_INVOKABLE void clickProgram(int row);

    // Tests may hand in their own state holder.
    void setBloc(ContentBloc *bloc);

    // The local dates ("yyyy-MM-dd") the programmes start on, each once, in
    // order of first appearance; unreadable start times are left out.
    static QStringList daysOf(const ProgramList &programs);
    // Position of the day of `now` among `days`, or 0.
    static int dayIndexFor(const QStringList &days, const QDateTime &now);
    static QString dayOf(const ProgramModel &program);

signals:
    void channelChanged();
    void loadedChanged();
    void daysChanged();
    void dayIndexChanged();
    void programIndexChanged();
    void daysActiveChanged();
    void playerClosedChanged();
    void closeRequested();
    void playRequested();
    // Scroll requests for the view: the day row, the programme row (animated
    // or at once) to the top of their lists.
    void dayScrollRequested(int row);
    void programScrollRequested(int row, bool animated);

private:
    QCoro::Task<> fetch();
    void showDay(int index);
    void highlightProgram(int index);
    void onState();

    ChannelPtr m_channel;
    bool m_loaded = false;
    bool m_loading = false;
    ProgramList m_all;
    ProgramPtr m_current;
    QStringList m_days;
    int m_dayIndex = 0;
    int m_programIndex = -1;
    bool m_daysActive = true;
    bool m_playerClosed = true;
    int m_waitingForProgram = -1; // a click waits for the state to select this row

    QPointer<ContentBloc> m_bloc;
    ProgramListModel m_dayPrograms;
};
