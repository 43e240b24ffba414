/*
 * Gives each list model its roles: every constructor registers, through the base's addRole, a role
 * name paired with a function that reads one field of a record. Most roles pass a field through
 * unchanged. A few are derived: icon is turned into text with toString, and isM3u is computed from
 * whether the record has an m3u URL. Each function takes the record by const reference and keeps
 * no state, so a row is read fresh every time a view asks for it.
 */
#include "blocs/list_models/content_list_models.h"

CategoryListModel::CategoryListModel(QObject *parent) : RecordListModel<CategoryModel>(parent)
{
    addRole("itemId", [](const CategoryModel &c) { return c.id; });
    addRole("title", [](const CategoryModel &c) { return c.title; });
}

ChannelListModel::ChannelListModel(QObject *parent) : RecordListModel<ChannelModel>(parent)
{
    addRole("itemId", [](const ChannelModel &c) { return c.id; });
    addRole("title", [](const ChannelModel &c) { return c.title; });
    // toString hands the view the icon as text rather than as the field's own type.
    addRole("icon", [](const ChannelModel &c) { return c.icon.toString(); });
    addRole("containerExtension", [](const ChannelModel &c) { return c.containerExtension; });
    addRole("tvArchive", [](const ChannelModel &c) { return c.tvArchive; });
    addRole("categoryId", [](const ChannelModel &c) { return c.categoryId; });
    addRole("liked", [](const ChannelModel &c) { return c.liked; });
    addRole("watched", [](const ChannelModel &c) { return c.watched; });
    // isM3u is not stored on the record: it is true exactly when m3uUrl is non-empty, so a record
    // with an empty m3uUrl reads false.
    addRole("isM3u", [](const ChannelModel &c) { return !c.m3uUrl.isEmpty(); });
}

ContentListModel::ContentListModel(QObject *parent) : RecordListModel<ContentModel>(parent)
{
    addRole("itemId", [](const ContentModel &c) { return c.id; });
    addRole("categoryId", [](const ContentModel &c) { return c.categoryId; });
    addRole("title", [](const ContentModel &c) { return c.title; });
    addRole("icon", [](const ContentModel &c) { return c.icon.toString(); });
    addRole("rating", [](const ContentModel &c) { return c.rating; });
    addRole("extension", [](const ContentModel &c) { return c.extension; });
    addRole("added", [](const ContentModel &c) { return c.added; });
    addRole("trailer", [](const ContentModel &c) { return c.trailer; });
    addRole("tmdbId", [](const ContentModel &c) { return c.tmdbId; });
    addRole("liked", [](const ContentModel &c) { return c.liked; });
    addRole("watched", [](const ContentModel &c) { return c.watched; });
    // Progress is passed through raw; the section index counts any value above 0 as in progress.
    addRole("progress", [](const ContentModel &c) { return c.progress; });
    addRole("isM3u", [](const ContentModel &c) { return !c.m3uUrl.isEmpty(); });
}

// Seasons get no itemId role, so a screen picks a season by its position (as
// EpisodsBloc::showSeason takes an index) or by seasonNumber.
SeasonListModel::SeasonListModel(QObject *parent) : RecordListModel<SeasonModel>(parent)
{
    addRole("title", [](const SeasonModel &s) { return s.title; });
    addRole("cover", [](const SeasonModel &s) { return s.cover; });
    addRole("seasonNumber", [](const SeasonModel &s) { return s.seasonNumber; });
}

EpisodListModel::EpisodListModel(QObject *parent) : RecordListModel<EpisodModel>(parent)
{
    addRole("itemId", [](const EpisodModel &e) { return e.id; });
    addRole("seriesId", [](const EpisodModel &e) { return e.seriesId; });
    addRole("title", [](const EpisodModel &e) { return e.title; });
    addRole("icon", [](const EpisodModel &e) { return e.icon.toString(); });
    // The season role is the value that showSeason compares when it collects the episodes of one
    // season.
    addRole("season", [](const EpisodModel &e) { return e.season; });
    addRole("extension", [](const EpisodModel &e) { return e.extension; });
    addRole("overview", [](const EpisodModel &e) { return e.overview; });
    addRole("liked", [](const EpisodModel &e) { return e.liked; });
    addRole("watched", [](const EpisodModel &e) { return e.watched; });
    addRole("progress", [](const EpisodModel &e) { return e.progress; });
    addRole("isM3u", [](const EpisodModel &e) { return !e.m3uUrl.isEmpty(); });
}

// Start and stop timestamps are passed through as stored; any conversion to display time is left
// to the view.
ProgramListModel::ProgramListModel(QObject *parent) : RecordListModel<ProgramModel>(parent)
{
    addRole("itemId", [](const ProgramModel &p) { return p.id; });
    addRole("title", [](const ProgramModel &p) { return p.title; });
    addRole("startTimestamp", [](const ProgramModel &p) { return p.startTimestamp; });
    addRole("stopTimestamp", [](const ProgramModel &p) { return p.stopTimestamp; });
    addRole("description", [](const ProgramModel &p) { return p.description; });
    addRole("hasArchive", [](const ProgramModel &p) { return p.hasArchive; });
}

CastListModel::CastListModel(QObject *parent) : RecordListModel<CastModel>(parent)
{
    addRole("itemId", [](const CastModel &c) { return c.id; });
    addRole("name", [](const CastModel &c) { return c.name; });
    addRole("image", [](const CastModel &c) { return c.image; });
}

CastMovieListModel::CastMovieListModel(QObject *parent) : RecordListModel<CastMovieModel>(parent)
{
    addRole("itemId", [](const CastMovieModel &m) { return m.id; });
    addRole("title", [](const CastMovieModel &m) { return m.title; });
    addRole("image", [](const CastMovieModel &m) { return m.image; });
}
