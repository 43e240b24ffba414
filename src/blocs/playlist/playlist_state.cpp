/*
 * Gives the status names that screens and log lines use, and a one-line state description showing
 * the selected id, or "null" when none is selected.
 */
#include "blocs/playlist/playlist_state.h"

QString playListProcessStatusName(PlayListProcessStatus status)
{
    switch (status) {
    case PlayListProcessStatus::INIT: return QStringLiteral("INIT");
    case PlayListProcessStatus::UPDATED: return QStringLiteral("UPDATED");
    case PlayListProcessStatus::SELECTED: return QStringLiteral("SELECTED");
    }
    // Reached only with a value that matches no enumerator; the name is then empty.
    return {};
}

QString PlayListState::toString() const
{
    return QStringLiteral("state is {PlayListProcessStatus.%1} |||| {%2}")
        .arg(playListProcessStatusName(status),
             selectedPlaylistId ? *selectedPlaylistId : QStringLiteral("null"));
}
