#pragma once

#include "shared/utils/record_list_model.h"
#include "models/cast_model.h"
#include "models/category_model.h"
#include "models/channel_model.h"
#include "models/content_model.h"
#include "models/program_model.h"
#include "models/series_model.h"

// List models over the shared records of the content and episode states. Each
// role is named after the record's field ("itemId" stands for `id`, which QML
// reserves). Marks (liked, watched, progress) are read from the shared record
// at the time the view asks, so a refreshed row shows the current mark.

class CategoryListModel : public RecordListModel<CategoryModel> {
    Q_OBJECT
public:
    explicit CategoryListModel(QObject *parent = nullptr);
};

class ChannelListModel : public RecordListModel<ChannelModel> {
    Q_OBJECT
public:
    explicit ChannelListModel(QObject *parent = nullptr);
};

class ContentListModel : public RecordListModel<ContentModel> {
    Q_OBJECT
public:
    explicit ContentListModel(QObject *parent = nullptr);
};

class SeasonListModel : public RecordListModel<SeasonModel> {
    Q_OBJECT
public:
    explicit SeasonListModel(QObject *parent = nullptr);
};

class EpisodListModel : public RecordListModel<EpisodModel> {
    Q_OBJECT
public:
    explicit EpisodListModel(QObject *parent = nullptr);
};

class ProgramListModel : public RecordListModel<ProgramModel> {
    Q_OBJECT
public:
    explicit ProgramListModel(QObject *parent = nullptr);
};

class CastListModel : public RecordListModel<CastModel> {
    Q_OBJECT
public:
    explicit CastListModel(QObject *parent = nullptr);
};

class CastMovieListModel : public RecordListModel<CastMovieModel> {
    Q_OBJECT
public:
    explicit CastMovieListModel(QObject *parent = nullptr);
};
