#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

#include "repositories/content/catalogue.h"
#include "repositories/content/xtream/xtream_lists.h"

class KeyValueStore;

// The parses of a catalogue load that run on a worker thread: plain functions
// of their inputs that never throw (a failure is in the result). A cached copy
// is read on the worker too, so a large one is never held twice in memory.
namespace CatalogueJobs {

// A fetched provider list, with its text for the cache (UTF-8; empty when it
// is not to be kept: only an answer that reads as a list is).
struct ListAnswer {
    XtreamListResult result;
    QByteArray text;
};
ListAnswer parseFetchedList(XtreamList which, const QByteArray &body, const CatalogueMarks &marks,
                            const VirtualTitles &titles);
XtreamListResult parseCachedList(XtreamList which, const std::shared_ptr<KeyValueStore> &store,
                                 const QString &key, const CatalogueMarks &marks,
                                 const VirtualTitles &titles);

// An M3U playlist, with the literal for the cache (UTF-8; empty when nothing
// is to be kept) and the guide addresses its header names. Skipped entries go
// to the diagnostic output.
struct M3uAnswer {
    Catalogue catalogue;
    QByteArray literal;
    QStringList guideUrls;
};
M3uAnswer parseFetchedM3u(const QByteArray &body, const CatalogueMarks &marks,
                          const VirtualTitles &titles);
M3uAnswer parseCachedM3u(const std::shared_ptr<KeyValueStore> &store, const QString &key,
                         const CatalogueMarks &marks, const VirtualTitles &titles);

} // namespace CatalogueJobs
