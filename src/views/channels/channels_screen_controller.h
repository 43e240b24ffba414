#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>

#include "blocs/list_models/content_list_models.h"
#include "blocs/list_models/section_models.h"
#include "repositories/content/content_repository.h"

class ContentBloc;
#include "player/mpv_player.h"

// The logic of the live section: which categories and channels show, which
// category and channel are selected, the preview's channel and its short
// guide, Skip, the favourite mark and the parental rule for playing.
// ChannelsScreen.qml lays it out.
//
// The selected category and channel are kept by id; their rows are looked up
// in the lists as shown, so a search, another order or a lost favourite never
// makes a position point at the wrong channel. Everything is rebuilt from the
// content state on each of its changes; the models change only where what
// they show changes.
class ChannelsScreenController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool gridLayout READ gridLayout WRITE setGridLayout NOTIFY gridLayoutChanged)
    Q_PROPERTY(bool categoryOpened READ categoryOpened WRITE setCategoryOpened NOTIFY categoryOpenedChanged)
    // "default", "a-z" or "z-a" (the setting "sort-channel-type"; anything else is "default").
    Q_PROPERTY(QString sortType READ sortType WRITE setSortType NOTIFY sortTypeChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(SectionCategoryModel *categories READ categories CONSTANT)
    Q_PROPERTY(SectionChannelModel *channels READ channels CONSTANT)
    Q_PROPERTY(int categoryIndex READ categoryIndex NOTIFY selectionChanged)
    // Row of the preview's channel in the list as shown; -1 when it is not in it.
    Q_PROPERTY(int channelIndex READ channelIndex NOTIFY selectionChanged)
    Q_PROPERTY(QString channelId READ channelId NOTIFY channelChanged)
    Q_PROPERTY(QString channelTitle READ channelTitle NOTIFY channelChanged)
    Q_PROPERTY(bool channelLiked READ channelLiked NOTIFY channelChanged)
    // The current programme and up to three next ones.
    Q_PROPERTY(ProgramListModel *guide READ guide CONSTANT)
    Q_PROPERTY(bool guideLoaded READ guideLoaded NOTIFY guideChanged)
    Q_PROPERTY(bool fullView READ fullView WRITE setFullView NOTIFY fullViewChanged)
    // The play input of the preview: false while the catch-up screen is open.
    Q_PROPERTY(bool playingAllowed READ playingAllowed WRITE setPlayingAllowed NOTIFY playingAllowedChanged)
    // The engine the preview and the full view share; made on first use,
    // released with the screen.
    Q_PROPERTY(MpvPlayer *engine READ engine CONSTANT)
    // The labels of the three orders, in the order of `sortTypes`.
    Q_PROPERTY(QStringList orderLabels READ orderLabels CONSTANT)
    Q_PROPERTY(QStringList sortTypes READ sortTypes CONSTANT)
public:
    enum class Status { Loading, NoContent, Ready };
    Q_ENUM(Status)

    using GuideFetcher = std::function<QCoro::Task<ProgramGuide>(QString channelId)>;

    explicit ChannelsScreenController(QObject *parent = nullptr);
    ~ChannelsScreenController() override;

    MpvPlayer *engine();
    static QStringList orderLabels();
    static QStringList sortTypes();

    bool gridLayout() const { return m_grid; }
    void setGridLayout(bool on);
    bool categoryOpened() const { return m_opened; }
    void setCategoryOpened(bool on);
    QString sortType() const { return m_sortType; }
    void setSortType(const QString &type);
    Status status() const { return m_status; }
    SectionCategoryModel *categories() { return &m_categories; }
    SectionChannelModel *channels() { return &m_channels; }
    int categoryIndex() const { return m_categories.rowOf(m_categoryId); }
    int channelIndex() const { return m_channelId.isEmpty() ? -1 : m_channels.rowOf(m_channelId); }
    QString channelId() const { return m_channelId; }
    QString channelTitle() const;
    bool channelLiked() const;
    ProgramListModel *guide() { return &m_guide; }
    bool guideLoaded() const { return m_guideLoaded; }
    bool fullView() const { return m_fullView; }
    void setFullView(bool on);
    bool playingAllowed() const { return m_playingAllowed; }
    void setPlayingAllowed(bool on);

    // --- what the screen calls ----------------------------------------------
    // A click on (or Enter over) the category at `row`; an adult one asks for
    // the PIN first (`categoryPinRequested`).
    Q_INVOKABLE void chooseCategory(int row);
    // The PIN for the category at `row` was right.
    Q_INVOKABLE void unlockCategory(int row);
    // A click on (or Enter over) the channel at `row`: the preview's channel
    // again opens the full view; another one becomes the preview's channel.
    // A channel the parental rule covers asks for the PIN first.
    Q_INVOKABLE void chooseChannel(int row);
    // The PIN asked for the channel with that id was right: go on.
    Q_INVOKABLE void unlockChannel(const QString &id, bool skipped);
    // Next (true) or previous channel of the list as shown; no wrap-around.
    Q_INVOKABLE void skip(bool next);
    // The channel with that number (typed in the full view) becomes the
    // preview's channel; one outside the list as shown is looked for in All.
    // False, with a notice, when no channel has the number.
    Q_INVOKABLE bool jumpToNumber(int number);
    Q_INVOKABLE void toggleFavorite();
    // Whether playing the channel with that id must ask for the PIN.
    Q_INVOKABLE bool channelNeedsPin(const QString &id) const;
    // The hidden categories changed in the settings.
    Q_INVOKABLE void reloadHidden();
    // Guide fetch for the preview's channel when it has none yet.
    Q_INVOKABLE void fetchGuide();
    Q_INVOKABLE QVariantMap categoryAt(int row) const { return m_categories.get(row); }
    Q_INVOKABLE QVariantMap channelAt(int row) const { return m_channels.get(row); }

    // Tests may hand in their own state holder and guide source.
    void setBloc(ContentBloc *bloc);
    void setGuideFetcher(GuideFetcher fetcher) { m_fetchGuide = std::move(fetcher); }

    // The guide rows for a channel's answer: the current programme and up to
    // three after it (none when the answer has no current programme).
    static ProgramList guideRows(const ProgramGuide &answer);

signals:
    void gridLayoutChanged();
    void categoryOpenedChanged();
    void sortTypeChanged();
    void statusChanged();
    void selectionChanged();
    void channelChanged();
    void guideChanged();
    void fullViewChanged();
    void playingAllowedChanged();
    // Grid layout: a category was chosen, the shell shows its channels.
    void categoryOpenRequested();
    void channelsScrollToTopRequested();
    void categoryPinRequested(int row);
    // `skipped`: the question came from Skip (which records a view) rather than a choice.
    void channelPinRequested(const QString &id, bool skipped);

private:
    void connectBloc(ContentBloc *bloc);
    void rebuild();
    void onMarked(int type, const QString &id);
    void selectCategory(int row);
    void selectChannel(const ChannelPtr &channel, int row);
    // Makes the channel at `row` the preview's channel as Skip does: asks for
    // the PIN where needed and records the view.
    void moveTo(int row);
    int rowOfNumber(int number) const;
    QCoro::Task<> loadGuide(ChannelPtr channel);
    bool categoryNeedsPin(const CategoryPtr &category) const;
    void setStatus(Status status);
    SectionIndex::Order order() const;

    bool m_grid = false;
    bool m_opened = false;
    QString m_sortType = QStringLiteral("default");
    Status m_status = Status::Loading;
    QStringList m_hidden;
    // The selected category and the preview's channel, by id.
    QString m_categoryId;
    QString m_channelId;
    // What the content state said last, to take over choices made elsewhere.
    QString m_seenCategoryId;
    int m_seenCategoryIndex = -1;
    bool m_firstSelectionPending = true;
    // The adult category whose PIN was given; its channels play without
    // asking again while it stays selected.
    QString m_unlockedCategoryId;
    bool m_guideLoaded = false;
    QString m_guideLoadingFor; // the channel whose guide is being fetched
    bool m_fullView = false;
    bool m_playingAllowed = true;

    QPointer<ContentBloc> m_bloc;
    QPointer<MpvPlayer> m_engine;
    GuideFetcher m_fetchGuide;
    SectionCategoryModel m_categories;
    SectionChannelModel m_channels;
    ProgramListModel m_guide;
    // Moves the rows' current programme on as time passes.
    QTimer m_nowPlayingTick;
};
