#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <optional>

// The word table of the language in use: word key -> text. The live table is
// appValues().words; it is empty until the device service has answered, and
// every lookup then gives its English default.
using WordTable = QHash<QString, QString>;

namespace LanguageStrings {

// The table in use (appValues().words).
const WordTable &data();

// Makes `words` the table in use and tells every listener (QML bindings
// re-read their texts). Use this rather than writing appValues().words.
void setData(WordTable words);

// A word table from a language entry's "words" map. Entries whose value is not
// a text are left out, so their lookups give the default text instead of
// failing a whole screen.
WordTable fromWords(const QVariantMap &words);

// The "words" of the first entry of a language list (as kept under
// "languages") whose "code" equals `code`; nothing when no entry has the code
// or the entry's "words" is not a map.
std::optional<WordTable> wordsFor(const QVariantList &languages, const QString &code);

} // namespace LanguageStrings

// Tells listeners that the word table in use was replaced.
class WordTableNotifier : public QObject {
    Q_OBJECT
public:
    static WordTableNotifier &instance();
    // Bumped on every replacement.
    int revision() const { return m_revision; }

signals:
    void changed();

private:
    friend void LanguageStrings::setData(WordTable);
    void bump();
    int m_revision = 0;
};
