#pragma once

#include <QString>
#include <QStringList>

class StorageRepository;

// The programme guide addresses the user adds to a playlist (beside the ones
// an M3U list names itself), kept by the player in its settings store under
// a digest of the playlist's address.
namespace GuideSources {

QString keyOf(const QString &playlistUrl);
QStringList read(const StorageRepository &storage, const QString &playlistUrl);
void write(StorageRepository &storage, const QString &playlistUrl, const QStringList &urls);

// The addresses in a text (separated by blanks, line breaks or commas), each
// once, in order; false in `ok` when one is not an http or https address.
QStringList parse(const QString &text, bool *ok = nullptr);

} // namespace GuideSources
