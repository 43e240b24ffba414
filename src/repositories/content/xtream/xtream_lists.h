#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include "repositories/content/catalogue.h"

// The six provider lists of a catalogue.
enum class XtreamList { movieCategories, seriesCategories, channelCategories, movies, series, channels };

struct XtreamListResult {
    // The text is one JSON list (whatever its elements are).
    bool validList = false;
    qsizetype size = 0;
    // The records were built: every element that could become a record did;
    // an element that could not is skipped (noted in `skipped`), so one
    // malformed element never empties the list.
    bool built = false;
    CategoryList categories; // the *Categories lists, virtual categories in front
    ContentList contents;    // movies, series
    ChannelList channels;
    QString error;
    // Skipped elements: how many, and why for the first few ("element 12:
    // ... \"category_id\" ..."), position and field named.
    qsizetype skipped = 0;
    QStringList skippedNotes;
    static constexpr qsizetype kMaxNotes = 10;
};

// Builds the records of one provider list from its JSON text: the answer as
// received (UTF-8) or its cached copy (UTF-16 as the store keeps it). The
// list is walked one element at a time and each element is parsed on its own,
// so memory stays near the size of the records whatever the size of the text.
// Numbers where a text is expected are read as their text, for every kind of
// record alike. Pure and thread-safe: runs on a worker.
XtreamListResult parseXtreamList(XtreamList which, QByteArrayView utf8,
                                 const CatalogueMarks &marks, const VirtualTitles &titles);
XtreamListResult parseXtreamList(XtreamList which, QStringView text, const CatalogueMarks &marks,
                                 const VirtualTitles &titles);
