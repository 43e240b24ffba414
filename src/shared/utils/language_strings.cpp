/*
 * Reads and replaces the word table kept in appValues and builds tables from language lists.
 * setData stores the table before bumping the notifier, so a listener of changed already reads the
 * new one.
 */
#include "shared/utils/language_strings.h"

#include "shared/utils/app_values.h"

namespace LanguageStrings {

const WordTable &data()
{
    return appValues().words();
}

void setData(WordTable words)
{
    appValues().setWords(std::move(words));
    WordTableNotifier::instance().bump();
}

WordTable fromWords(const QVariantMap &words)
{
    WordTable table;
    table.reserve(words.size());
    for (auto it = words.cbegin(); it != words.cend(); ++it) {
        // Only text values are kept; a number or a map under a key is dropped rather than
        // converted.
        if (it.value().typeId() == QMetaType::QString)
            table.insert(it.key(), it.value().toString());
    }
    return table;
}

std::optional<WordTable> wordsFor(const QVariantList &languages, const QString &code)
{
    for (const QVariant &entry : languages) {
        const QVariantMap language = entry.toMap();
        const QVariant entryCode = language.value(QStringLiteral("code"));
        if (entryCode.typeId() != QMetaType::QString || entryCode.toString() != code)
            continue;
        const QVariant words = language.value(QStringLiteral("words"));
        // A matching entry whose words is malformed ends the search, so later entries with the
        // same code are not tried.
        if (words.typeId() != QMetaType::QVariantMap)
            return std::nullopt;
        return fromWords(words.toMap());
    }
    return std::nullopt;
}

} // namespace LanguageStrings

WordTableNotifier &WordTableNotifier::instance()
{
    static WordTableNotifier notifier;
    return notifier;
}

void WordTableNotifier::bump()
{
    ++m_revision;
    emit changed();
}
