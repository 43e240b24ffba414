#pragma once

#include <QString>

#include <optional>

#include "models/process_status.h"
#include "models/series_model.h"

// Fields a copy of the episode state takes over; anything not given is kept.
struct EpisodsStateChanges {
    std::optional<SeasonList> seasons;
    std::optional<EpisodList> episods;
    std::optional<QString> searchTitle;
    std::optional<int> selectedSeasonIndex;
    std::optional<int> selectedEpisodIndex;
};

// The one series the user is looking at: its seasons and episodes (shared
// records) and what is selected.
struct EpisodsState {
    EpisodsProcessStatus status = EpisodsProcessStatus::INIT;
    SeasonList seasons;
    EpisodList episods;
    QString searchTitle;
    int selectedSeasonIndex = 0;
    int selectedEpisodIndex = -1;

    EpisodsState copyWith(EpisodsProcessStatus newStatus, EpisodsStateChanges changes = {}) const
    {
        EpisodsState next = *this;
        next.status = newStatus;
        if (changes.seasons)
            next.seasons = std::move(*changes.seasons);
        if (changes.episods)
            next.episods = std::move(*changes.episods);
        if (changes.searchTitle)
            next.searchTitle = std::move(*changes.searchTitle);
        if (changes.selectedSeasonIndex)
            next.selectedSeasonIndex = *changes.selectedSeasonIndex;
        if (changes.selectedEpisodIndex)
            next.selectedEpisodIndex = *changes.selectedEpisodIndex;
        return next;
    }

    // selectedSeasonIndex is not compared.
    bool operator==(const EpisodsState &other) const
    {
        return status == other.status && seasons == other.seasons && episods == other.episods
            && searchTitle == other.searchTitle
            && selectedEpisodIndex == other.selectedEpisodIndex;
    }

    QString toString() const { return QStringLiteral("state is {") + ::toString(status) + QLatin1Char('}'); }
};
