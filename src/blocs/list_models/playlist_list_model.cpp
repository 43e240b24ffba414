/*
 * Lists the playlists, with a connected role that is computed against one stored selected id.
 */
#include "blocs/list_models/playlist_list_model.h"

PlaylistListModel::PlaylistListModel(QObject *parent) : RecordListModel<PlayListModel>(parent)
{
    addRole("playlistId", [](const PlayListModel &p) { return p.id; });
    addRole("url", [](const PlayListModel &p) { return p.url; });
    addRole("title", [](const PlayListModel &p) { return p.title; });
    addRole("isProtected", [](const PlayListModel &p) { return p.isProtected; });
    // Captures this, so connected always reflects the current m_selectedId rather than a value
    // frozen when the role was added.
    addRole("connected", [this](const PlayListModel &p) { return p.id == m_selectedId; });
}

void PlaylistListModel::setSelectedId(const QString &id)
{
    if (id == m_selectedId)
        return;
    m_selectedId = id;
    // Changing the selection can flip connected on any row, so the whole range is refreshed; with
    // no rows there is nothing to signal.
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1));
}
