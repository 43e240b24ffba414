/*
 * Keeps the track list and the selected id apart and derives the selected role by comparing each
 * row's id with the selected one. A new selection therefore only repaints the rows that lose or
 * gain the mark, while a new list resets the whole model.
 */
#include "player/track_list_model.h"

TrackListModel::TrackListModel(QObject *parent) : RecordListModelBase(parent) {}

int TrackListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_tracks.size());
}

QVariant TrackListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const PlayerTrack &track = m_tracks.at(index.row());
    switch (role) {
    case IdRole: return track.id;
    case TitleRole: return track.title;
    case LanguageRole: return track.language;
    case SelectedRole: return track.id == m_selectedId;
    default: return {};
    }
}

QHash<int, QByteArray> TrackListModel::roleNames() const
{
    return {{IdRole, "trackId"},
            {TitleRole, "title"},
            {LanguageRole, "language"},
            {SelectedRole, "selected"}};
}

PlayerTrack TrackListModel::selectedTrack() const
{
    const int row = rowOf(m_selectedId);
    return row >= 0 ? m_tracks.at(row) : PlayerTrack{m_selectedId, {}, {}};
}

bool TrackListModel::setTracks(const QList<PlayerTrack> &tracks)
{
    if (tracks == m_tracks)
        return false;
    // Worked out before the reset replaces m_tracks. countChanged fires only when the size
    // differs: three tracks replaced by three other tracks reset the rows but send no count
    // change.
    const bool countChanges = tracks.size() != m_tracks.size();
    beginResetModel();
    m_tracks = tracks;
    endResetModel();
    if (countChanges)
        emit countChanged();
    return true;
}

bool TrackListModel::setSelectedId(const QString &id)
{
    if (id == m_selectedId)
        return false;
    // The old row must be found before m_selectedId is replaced. An id absent from the list gives
    // -1, which markChanged() skips.
    const int before = rowOf(m_selectedId);
    m_selectedId = id;
    markChanged(before);
    markChanged(rowOf(id));
    return true;
}

int TrackListModel::rowOf(const QString &id) const
{
    for (int row = 0; row < m_tracks.size(); ++row)
        if (m_tracks.at(row).id == id)
            return row;
    return -1;
}

void TrackListModel::markChanged(int row)
{
    if (row >= 0)
        emit dataChanged(index(row), index(row), {SelectedRole});
}
