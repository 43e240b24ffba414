/*
 * Gives QML the interface language and its texts. The getters read the code from appValues and the
 * revision from WordTableNotifier, whose changed signal is forwarded as wordsChanged so bindings
 * that pass wordsRevision call text again. selectLanguage only queues the request.
 * _onSelectLanguage then publishes SELECT, stores and applies the code, loads that language's
 * words from the stored core list, and publishes SELECTED.
 */
#include "blocs/localization/localization_bloc.h"

#include "repositories/storage/storage_repository.h"
#include "repositories/util/util_repository.h"
#include "shared/config/service_locator.h"
#include "shared/utils/app_values.h"
#include "shared/utils/language_strings.h"

LocalizationBloc::LocalizationBloc(QObject *parent)
    : LocalizationBloc(getIt<StorageRepository>(), parent)
{
}

LocalizationBloc::LocalizationBloc(StorageRepository &storage, QObject *parent)
    : Bloc(QStringLiteral("LocalizationBloc"), LocalizationState{}, parent), m_storage(storage)
{
    connect(&WordTableNotifier::instance(), &WordTableNotifier::changed, this,
            &LocalizationBloc::wordsChanged);
}

QString LocalizationBloc::languageCode() const
{
    return appValues().selectedLanguageCode();
}

int LocalizationBloc::wordsRevision() const
{
    return WordTableNotifier::instance().revision();
}

void LocalizationBloc::selectLanguage(const QString &code)
{
    enqueue([this, event = SelectLanguage{code}]() { return _onSelectLanguage(event); });
}

QString LocalizationBloc::text(const QString &key, const QString &defaultText, int) const
{
    return UtilRepository::getText(key, defaultText);
}

QCoro::Task<> LocalizationBloc::_onSelectLanguage(SelectLanguage event)
{
    // Choosing the code already in use returns without publishing anything, so no SELECT appears.
    if (event.code == appValues().selectedLanguageCode())
        co_return;
    publish(state().copyWith(LocalizationProcessStatus::SELECT));

    const QVariantList languages = m_storage.getCoreListData();
    m_storage.saveCoreData(QString::fromLatin1(StorageKeys::languageCode), event.code);
    appValues().setSelectedLanguageCode(event.code);

    // A code missing from the list stays stored and in use, but the words of
    // the previous language remain and no SELECTED is published; the next
    // start falls back to English.
    auto words = LanguageStrings::wordsFor(languages, event.code);
    if (!words) {
        emit wordsChanged(); // the language code did change
        // The state stays at SELECT, because SELECTED is published only after the words are set.
        throw std::runtime_error(
            QStringLiteral("no language with code %1").arg(event.code).toStdString());
    }
    LanguageStrings::setData(std::move(*words));
    publish(state().copyWith(LocalizationProcessStatus::SELECTED, event.code));
}
