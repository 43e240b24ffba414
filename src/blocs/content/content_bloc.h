#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include "blocs/bloc.h"
#include "blocs/content/content_state.h"
#include "blocs/list_models/content_list_models.h"
#include "shared/utils/enums.h"

class ContentRepository;
class PlayerRepository;
class StorageRepository;

// The catalogue of the open playlist: the six lists every browsing screen
// reads, the search texts, the live selection and the catch-up guide.
// Screens send requests; the handlers record marks through PlayerRepository,
// change the shared records and publish new states.
class ContentBloc : public Bloc<ContentState> {
    Q_OBJECT
    Q_PROPERTY(QString status READ statusName NOTIFY stateChanged)
    Q_PROPERTY(ContentProcessStatus processStatus READ processStatus NOTIFY processStatusChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // The two search texts (the request methods are named searchTitle/clearSearch).
    Q_PROPERTY(QString searchText READ searchText NOTIFY searchTextChanged)
    Q_PROPERTY(QString secondSearchText READ secondSearchText NOTIFY secondSearchTextChanged)
    Q_PROPERTY(int selectedChannelCategoryIndex READ selectedChannelCategoryIndex NOTIFY stateChanged)
    Q_PROPERTY(int selectedChannelIndex READ selectedChannelIndex NOTIFY stateChanged)
    Q_PROPERTY(int selectedProgramIndex READ selectedProgramIndex NOTIFY stateChanged)
    Q_PROPERTY(bool hasPrograms READ hasPrograms NOTIFY stateChanged)
    Q_PROPERTY(CategoryListModel *movieCategories READ movieCategoriesModel CONSTANT)
    Q_PROPERTY(CategoryListModel *seriesCategories READ seriesCategoriesModel CONSTANT)
    Q_PROPERTY(CategoryListModel *channelCategories READ channelCategoriesModel CONSTANT)
    Q_PROPERTY(ContentListModel *movies READ moviesModel CONSTANT)
    Q_PROPERTY(ContentListModel *series READ seriesModel CONSTANT)
    Q_PROPERTY(ChannelListModel *channels READ channelsModel CONSTANT)
    Q_PROPERTY(ProgramListModel *programs READ programsModel CONSTANT)
public:
    explicit ContentBloc(QObject *parent = nullptr);

    // --- requests ---------------------------------------------------------
    Q_INVOKABLE void loadContents(const QString &m3uUrl = QString());
    // The next load fetches the whole catalogue (and the guide) from the
    // provider now, whatever the refresh period (Reload). Lists that cannot
    // be fetched come from their cached copies and a notice says so.
    Q_INVOKABLE void refreshNextLoad() { m_refreshNext = true; }
    // primary true: the browsing screens' searchTitle; false: secondSearchTitle.
    Q_INVOKABLE void searchTitle(bool primary, const QString &text);
    Q_INVOKABLE void clearSearch(bool primary);
    void liked(ContentsType type, const QString &id, bool value);
    void watched(ContentsType type, const QString &id);
    Q_INVOKABLE void addToContinueMovies(const QString &movieId, double progress);
    void clearLocalContent(ContentsType type, const QStringList &ids);
    // `id` names the category or channel; screens that know it send it, and
    // the live screen goes by it rather than by the position.
    Q_INVOKABLE void selectChannel(bool isCategory, int position, const QString &id = QString());
    void updatePrograms(ProgramList programs);
    Q_INVOKABLE void selectProgram(int position);
    Q_INVOKABLE void clear();

    // The same requests with the kind named as text ("movie", "series",
    // "channel", "episod"); an unknown name is the kind `none`.
    Q_INVOKABLE void liked(const QString &kind, const QString &id, bool value);
    Q_INVOKABLE void watched(const QString &kind, const QString &id);
    Q_INVOKABLE void clearLocalContent(const QString &kind, const QStringList &ids);

    static ContentsType contentsTypeFromName(const QString &name);

    // Pause between the transitional and the final state of a search (tests
    // may change it).
    void setSettleDelayMs(int ms) { m_settleMs = ms; }

    // --- for screens ----------------------------------------------------
    QString statusName() const { return ::toString(state().status); }
    ContentProcessStatus processStatus() const { return state().status; }
    bool loading() const { return state().status == ContentProcessStatus::LOADING; }
    QString searchText() const { return state().searchTitle; }
    QString secondSearchText() const { return state().secondSearchTitle; }
    int selectedChannelCategoryIndex() const { return state().selectedChannelCategoryIndex; }
    int selectedChannelIndex() const { return state().selectedChannelIndex; }
    int selectedProgramIndex() const { return state().selectedProgramIndex; }
    bool hasPrograms() const { return state().programs.has_value(); }
    CategoryListModel *movieCategoriesModel() { return &m_movieCategories; }
    CategoryListModel *seriesCategoriesModel() { return &m_seriesCategories; }
    CategoryListModel *channelCategoriesModel() { return &m_channelCategories; }
    ContentListModel *moviesModel() { return &m_movies; }
    ContentListModel *seriesModel() { return &m_series; }
    ChannelListModel *channelsModel() { return &m_channels; }
    ProgramListModel *programsModel() { return &m_programs; }

signals:
    // The marks (favourite, watched, progress) of one record changed on the
    // shared record; lists show it by updating that one row.
    void marked(ContentsType type, const QString &id);
    void processStatusChanged();
    void loadingChanged();
    void searchTextChanged();
    void secondSearchTextChanged();

private:
    QCoro::Task<> _onLoadContents(QString m3uUrl);
    QCoro::Task<> _onSearchTitle(bool primary, QString text);
    QCoro::Task<> _onClearSearch(bool primary);
    QCoro::Task<> _onLike(ContentsType type, QString id, bool value);
    QCoro::Task<> _onWatch(ContentsType type, QString id);
    QCoro::Task<> _onAddToContinueMovies(QString movieId, double progress);
    QCoro::Task<> _onClearLocalContent(ContentsType type, QStringList ids);
    void _onSelectChannel(bool isCategory, int position, const QString &id);
    void _onUpdatePrograms(ProgramList programs);
    void _onSelectProgram(int position);
    void _onClear();

    void publishSearched(const ContentStateChanges &changes);
    void syncModels();
    void tellMarked(ContentsType type, const QString &id);

    PlayerRepository &m_player;
    StorageRepository &m_storage;
    ContentRepository &m_content;
    int m_settleMs = 10;
    // Bumped by every load and by clear: a load that is no longer the latest
    // must not put the lists of a playlist that is no longer open back.
    quint64 m_loadGeneration = 0;
    bool m_refreshNext = false;

    CategoryListModel m_movieCategories;
    CategoryListModel m_seriesCategories;
    CategoryListModel m_channelCategories;
    ContentListModel m_movies;
    ContentListModel m_series;
    ChannelListModel m_channels;
    ProgramListModel m_programs;
    // What the screens last saw, to notify each property on its own.
    ContentProcessStatus m_seenStatus = ContentProcessStatus::INIT;
    QString m_seenSearch;
    QString m_seenSecondSearch;
};
