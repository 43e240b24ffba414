#pragma once

#include <QList>
#include <QString>

#include "shared/utils/record_list_model.h"
#include "repositories/player/player_engine_control.h"

// The engine's audio or subtitle tracks as QML sees them, with the track now
// selected marked. The selected id is kept apart from the list: the engine
// may report a selection before the list that holds it, or one it never
// lists ("auto" before a file is loaded).
class TrackListModel : public RecordListModelBase {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, TitleRole, LanguageRole, SelectedRole };

    explicit TrackListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<PlayerTrack> &tracks() const { return m_tracks; }
    QString selectedId() const { return m_selectedId; }
    // The selected track; one with the id alone when the list does not hold it.
    PlayerTrack selectedTrack() const;

    // Both return whether anything changed; an equal value tells no view.
    bool setTracks(const QList<PlayerTrack> &tracks);
    // Only the rows losing and gaining the mark are told.
    bool setSelectedId(const QString &id);

private:
    int rowOf(const QString &id) const;
    void markChanged(int row);

    QList<PlayerTrack> m_tracks;
    QString m_selectedId = QStringLiteral("auto");
};
