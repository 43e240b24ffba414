/*
 * Builds each new content state from the current one plus a set of optional changes, and renders a
 * short one-line summary of a state for the log. copyWith is the only way the content bloc's
 * handlers derive a state, so any field added to ContentState and ContentStateChanges needs its
 * own step here or it is silently kept.
 */
#include "blocs/content/content_state.h"

ContentState ContentState::copyWith(ContentProcessStatus newStatus,
                                    ContentStateChanges changes) const
{
    // Starts from a full copy, so every field with no matching change keeps its current value;
    // only the status is always replaced.
    ContentState next = *this;
    next.status = newStatus;
    if (changes.movieCategories)
        next.movieCategories = std::move(*changes.movieCategories);
    if (changes.seriesCategories)
        next.seriesCategories = std::move(*changes.seriesCategories);
    if (changes.channelCategories)
        next.channelCategories = std::move(*changes.channelCategories);
    if (changes.movies)
        next.movies = std::move(*changes.movies);
    if (changes.series)
        next.series = std::move(*changes.series);
    if (changes.channels)
        next.channels = std::move(*changes.channels);
    if (changes.searchTitle)
        next.searchTitle = std::move(*changes.searchTitle);
    if (changes.secondSearchTitle)
        next.secondSearchTitle = std::move(*changes.secondSearchTitle);
    if (changes.selectedChannelCategoryIndex)
        next.selectedChannelCategoryIndex = *changes.selectedChannelCategoryIndex;
    if (changes.selectedChannelIndex)
        next.selectedChannelIndex = *changes.selectedChannelIndex;
    if (changes.selectedChannelCategoryId)
        next.selectedChannelCategoryId = std::move(*changes.selectedChannelCategoryId);
    if (changes.selectedChannelId)
        next.selectedChannelId = std::move(*changes.selectedChannelId);
    // programs is an optional of an optional: an outer value means "replace", and an inner empty
    // value clears the guide, which hasPrograms then reports as false.
    if (changes.programs)
        next.programs = std::move(*changes.programs);
    if (changes.selectedProgramIndex)
        next.selectedProgramIndex = *changes.selectedProgramIndex;
    return next;
}

// The selection is logged by position only; the category and channel ids are left out.
QString ContentState::toString() const
{
    // Sizes only: the lists can be large, and no address belongs in the log.
    return QStringLiteral("state is {%1} movies %2, series %3, channels %4, search \"%5\", "
                          "category %6, channel %7")
        .arg(::toString(status))
        .arg(movies.size())
        .arg(series.size())
        .arg(channels.size())
        .arg(searchTitle)
        .arg(selectedChannelCategoryIndex)
        .arg(selectedChannelIndex);
}
