#pragma once

#include <QString>

#include <optional>

#include "models/category_model.h"
#include "models/channel_model.h"
#include "models/content_model.h"
#include "models/process_status.h"
#include "models/program_model.h"

// Fields a copy of the content state takes over; anything not given is kept.
struct ContentStateChanges {
    std::optional<CategoryList> movieCategories;
    std::optional<CategoryList> seriesCategories;
    std::optional<CategoryList> channelCategories;
    std::optional<ContentList> movies;
    std::optional<ContentList> series;
    std::optional<ChannelList> channels;
    std::optional<QString> searchTitle;
    std::optional<QString> secondSearchTitle;
    std::optional<int> selectedChannelCategoryIndex;
    std::optional<int> selectedChannelIndex;
    std::optional<QString> selectedChannelCategoryId;
    std::optional<QString> selectedChannelId;
    std::optional<std::optional<ProgramList>> programs;
    std::optional<int> selectedProgramIndex;
};

// The catalogue of the open playlist and what the browsing screens selected.
// Lists hold shared records; two lists are equal when they hold the same
// records in the same order.
struct ContentState {
    ContentProcessStatus status = ContentProcessStatus::INIT;
    CategoryList movieCategories;
    CategoryList seriesCategories;
    CategoryList channelCategories;
    ContentList movies;
    ContentList series;
    ChannelList channels;
    QString searchTitle;
    QString secondSearchTitle;
    int selectedChannelCategoryIndex = -1;
    int selectedChannelIndex = -1;
    // The same selection by id ("" for none or when only a position was
    // sent). Positions go stale as soon as the shown list is searched, sorted
    // or loses a favourite; the live screen keeps to the ids.
    QString selectedChannelCategoryId;
    QString selectedChannelId;
    std::optional<ProgramList> programs;
    int selectedProgramIndex = -1;

    ContentState copyWith(ContentProcessStatus newStatus, ContentStateChanges changes = {}) const;

    // secondSearchTitle, programs and selectedProgramIndex are not compared.
    bool operator==(const ContentState &other) const
    {
        return status == other.status && movieCategories == other.movieCategories
            && seriesCategories == other.seriesCategories
            && channelCategories == other.channelCategories && movies == other.movies
            && series == other.series && channels == other.channels
            && searchTitle == other.searchTitle
            && selectedChannelCategoryIndex == other.selectedChannelCategoryIndex
            && selectedChannelIndex == other.selectedChannelIndex
            && selectedChannelCategoryId == other.selectedChannelCategoryId
            && selectedChannelId == other.selectedChannelId;
    }

    QString toString() const;
};
