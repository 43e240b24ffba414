#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include "blocs/bloc.h"
#include "blocs/episods/episods_state.h"
#include "blocs/list_models/content_list_models.h"
#include "models/content_model.h"
#include "repositories/content/xtream/provider_details.h"

class BlocContext;
class PlayerRepository;
class StorageRepository;
class UtilRepository;

// Seasons and episodes of one series, with their favourite, watched and
// resume marks. Marking the first episode of a series also marks the series
// itself through the content state of the caller's context.
class EpisodsBloc : public Bloc<EpisodsState> {
    Q_OBJECT
    Q_PROPERTY(QString status READ statusName NOTIFY stateChanged)
    Q_PROPERTY(QString searchText READ searchText NOTIFY stateChanged)
    Q_PROPERTY(int selectedSeasonIndex READ selectedSeasonIndex NOTIFY stateChanged)
    Q_PROPERTY(int selectedEpisodIndex READ selectedEpisodIndex NOTIFY stateChanged)
    Q_PROPERTY(SeasonListModel *seasons READ seasonsModel CONSTANT)
    Q_PROPERTY(EpisodListModel *episods READ episodsModel CONSTANT)
    // The episodes of the season chosen with showSeason (the season screen's list).
    Q_PROPERTY(EpisodListModel *seasonEpisods READ seasonEpisodsModel CONSTANT)
    Q_PROPERTY(int shownSeasonIndex READ shownSeasonIndex NOTIFY shownSeasonChanged)
public:
    explicit EpisodsBloc(QObject *parent = nullptr);

    // --- requests ---------------------------------------------------------
    // `details` is the provider's series detail object (empty for M3U playlists).
    void loadEpisods(ContentPtr series, QVariantMap details);
    // isSeason true: a season position; false: an episode position.
    Q_INVOKABLE void selectEpisod(bool isSeason, int position);
    // `entry` is the series id, "-" and the episode id. The content state of
    // `context` (or of this holder's own context when null) marks the series.
    void liked(BlocContext *context, const QString &entry, bool value);
    void watched(BlocContext *context, const QString &entry);
    // `entry` is the series id, ":" and the episode id.
    Q_INVOKABLE void addToContinueEpisods(const QString &entry, double progress);
    Q_INVOKABLE void searchTitle(const QString &text);
    Q_INVOKABLE void clear();

    Q_INVOKABLE void liked(const QString &entry, bool value) { liked(nullptr, entry, value); }
    Q_INVOKABLE void watched(const QString &entry) { watched(nullptr, entry); }

    // Fills seasonEpisods with the episodes whose season is the season at
    // `seasonIndex` (none for a position outside the list).
    Q_INVOKABLE void showSeason(int seasonIndex);
    // The whole episode record at a position of seasonEpisods, as a map.
    Q_INVOKABLE QVariantMap seasonEpisod(int row) const { return m_seasonEpisods.get(row); }

    // Pause between the two states of a selection (tests may change it).
    void setSettleDelayMs(int ms) { m_settleMs = ms; }

    // Season keys of a details "episodes" object in the order seasons are shown.
    static QStringList orderedSeasonKeys(const QVariantMap &episodes)
    {
        return ProviderDetails::orderedSeasonKeys(episodes);
    }

    // --- for screens ----------------------------------------------------
    QString statusName() const { return ::toString(state().status); }
    QString searchText() const { return state().searchTitle; }
    int selectedSeasonIndex() const { return state().selectedSeasonIndex; }
    int selectedEpisodIndex() const { return state().selectedEpisodIndex; }
    SeasonListModel *seasonsModel() { return &m_seasons; }
    EpisodListModel *episodsModel() { return &m_episods; }
    EpisodListModel *seasonEpisodsModel() { return &m_seasonEpisods; }
    int shownSeasonIndex() const { return m_shownSeason; }

signals:
    void shownSeasonChanged();

private:
    QCoro::Task<> _onLoadEpisods(ContentPtr series, QVariantMap details);
    QCoro::Task<> _onSelectEpisod(bool isSeason, int position);
    QCoro::Task<> _onLike(QPointer<BlocContext> context, QString entry, bool value);
    QCoro::Task<> _onWatch(QPointer<BlocContext> context, QString entry);
    QCoro::Task<> _onAddToContinueEpisods(QString entry, double progress);
    void _onSearchTitle(QString text);
    void _onClear();

    void syncModels();
    BlocContext *contextOr(BlocContext *given) const;

    UtilRepository &m_util;
    PlayerRepository &m_player;
    StorageRepository &m_storage;
    int m_settleMs = 10;
    int m_shownSeason = -1;

    SeasonListModel m_seasons;
    EpisodListModel m_episods;
    EpisodListModel m_seasonEpisods;
};
