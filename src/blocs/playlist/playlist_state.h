#pragma once

#include <QString>

#include <optional>

#include "models/playlist_model.h"

enum class PlayListProcessStatus { INIT, UPDATED, SELECTED };

QString playListProcessStatusName(PlayListProcessStatus status);

// The device's playlists and the one that is open. Lists are compared by
// record identity: the same records in the same order.
struct PlayListState {
    PlayListProcessStatus status = PlayListProcessStatus::INIT;
    std::optional<PlayListList> playlists;
    std::optional<QString> selectedPlaylistId;

    PlayListState copyWith(PlayListProcessStatus newStatus,
                           std::optional<PlayListList> newPlaylists = std::nullopt,
                           std::optional<QString> newSelectedPlaylistId = std::nullopt) const
    {
        PlayListState next = *this;
        next.status = newStatus;
        if (newPlaylists)
            next.playlists = std::move(newPlaylists);
        if (newSelectedPlaylistId)
            next.selectedPlaylistId = std::move(newSelectedPlaylistId);
        return next;
    }

    // The list, or an empty one when there is none yet.
    PlayListList playlistsOrEmpty() const { return playlists.value_or(PlayListList()); }

    bool operator==(const PlayListState &other) const
    {
        return status == other.status && playlists == other.playlists
            && selectedPlaylistId == other.selectedPlaylistId;
    }

    QString toString() const;
};
