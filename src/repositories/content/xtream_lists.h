#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include "repositories/content/catalogue.h"

// The six provider lists of a catalogue.
enum class XtreamList { movieCategories, seriesCategories, channelCategories, movies, series, channels };

struct XtreamListResult {
    // The text is one JSON list (whatever its elements are).
    bool validList = false;
    qsizetype size = 0;
    // Every element became a record; when false the record lists are empty
    // (one malformed element empties the whole list).
    bool built = false;
    CategoryList categories; // the *Categories lists, virtual categories in front
    ContentList contents;    // movies, series
    ChannelList channels;
    QString error;
};

// Builds the records of one provider list from its JSON text: the answer as
// received (UTF-8) or its cached copy (UTF-16 as the store keeps it). The
// list is walked one element at a time and each element is parsed on its own,
// so memory stays near the size of the records whatever the size of the text.
// With `validateAll` the walk goes on after a malformed record to learn whether
// the text is still a JSON list (the caller stores such answers).
// Pure and thread-safe: runs on a worker.
XtreamListResult parseXtreamList(XtreamList which, QByteArrayView utf8,
                                 const CatalogueMarks &marks, const VirtualTitles &titles,
                                 bool validateAll = false);
XtreamListResult parseXtreamList(XtreamList which, QStringView text, const CatalogueMarks &marks,
                                 const VirtualTitles &titles, bool validateAll = false);
