#pragma once

#include <QString>
#include <QStringList>

// One entry of a resume list ("continue-watch-movies", "continue-watch-episods"):
// the item's key, "-" and the fraction played with two decimals ("42-0.37").
// A movie's key is its id, an episode's "series id:episode id". The key is the
// text before the first "-" and the fraction the number after the last, as the
// stored lists have always been read.
namespace ResumeEntry {

QString make(const QString &key, double progress);
QString keyOf(const QString &entry);
// 0.0 when the fraction is not a number.
double progressOf(const QString &entry);
// The fraction of the first entry with this key; 0.0 when none has it.
double find(const QStringList &entries, const QString &key);

} // namespace ResumeEntry
