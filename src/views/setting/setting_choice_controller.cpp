/*
 * Builds the option list of one settings choice dialog and stores or applies the checked option.
 * Five store-backed dialogs come from a fixed table of title, height, storage key, default value
 * and up to three options. The language and guide shift dialogs are built in code, from the stored
 * language list and from a range of half hours. setDialog fills the options and the checked index,
 * choose moves the check, and accept writes the value to the settings store or, for the language,
 * hands it to the language state holder.
 */
#include "views/setting/setting_choice_controller.h"

#include <cstdlib>

#include "blocs/localization/localization_bloc.h"
#include "repositories/storage/storage_keys.h"
#include "repositories/storage/storage_repository.h"
#include "repositories/util/util_repository.h"
#include "shared/config/service_locator.h"
#include "shared/utils/app_values.h"
#include "views/app/my_app.h"

namespace {

namespace K = StorageKeys;

// A null textKey shows text as it stands; otherwise word translates it with text as the fallback.
struct Option {
    const char *textKey; // null: the text is shown as it stands
    const char *text;
    const char *value;
};

struct ChoiceDialog {
    const char *name;
    const char *titleKey;
    const char *title;
    int height;
    const char *storageKey;
    const char *unset; // the value in use while nothing valid is stored ("" = none)
    // A dialog that gives two options leaves the third place zeroed, so its value is null and the
    // loops stop there or skip it.
    Option options[3]; // unused places have a null value
};

// dialogNames follows this order and adds the guide shift last. The language dialog is not in the
// table, so frameOf gives false for it.
const ChoiceDialog kDialogs[] = {
    {"SettingLayoutWidget", "change_layout", "Change Layout", 250, K::contentCategoryViewMode, "list",
     {{"list_layout", "List Layout", "list"}, {"grid_layout", "Grid Layout", "grid"}, {}}},
    {"SettingSortWidget", "live_sort", "Live Channel Sort", 350, K::sortChannelType, "default",
     {{"default", "Default", "default"}, {"a-z", "A-Z", "a-z"}, {"z-a", "Z-A", "z-a"}}},
    {"SettingStreamFormatWidget", "stream_format", "Stream Format", 350, K::streamFormat, "",
     {{"default", "Default", "0"}, {nullptr, "MPEGTS(.ts)", "1"}, {nullptr, "HLS(.m3u8)", "2"}}},
    {"SettingAutomaticWidget", "automatic", "Automatic", 350, K::contentUpdatePeriod, "1",
     {{"auto_update_everytime", "Auto-Update Live, Movie & Series everytime", "0"},
      {"auto_update_everyday", "Auto-Update Live, Movie & Series everyday", "1"},
      {"auto_update_2days", "Auto-Update Live, Movie & Series after 2 days", "2"}}},
    {"SettingTimeWidget", "time_format", "Tiem Format", 300, K::timeFormat, "12-hour",
     {{"_12_hour_format", "12 hour format", "12-hour"}, {"_24_hour_format", "24 hour format", "24-hour"}, {}}},
};

const QString kLanguageDialog = QStringLiteral("SettingLanguageWidget");
// The guide shift: half hours from -12 to +14, stored as hours ("-1.5").
const QString kGuideShiftDialog = QStringLiteral("SettingGuideShiftWidget");

// Minus three half hours gives 90 minutes, shown as "-1:30"; zero gives "0:00" with no sign.
QString shiftText(int halfHours)
{
    const int minutes = std::abs(halfHours) * 30;
    const QString time = QStringLiteral("%1:%2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
    return halfHours == 0 ? time : (halfHours > 0 ? QStringLiteral("+") : QStringLiteral("-")) + time;
}

const ChoiceDialog *findDialog(const QString &name)
{
    for (const ChoiceDialog &d : kDialogs)
        if (name == QLatin1String(d.name))
            return &d;
    return nullptr;
}

QString word(const char *key, const char *fallback)
{
    const QString text = QString::fromUtf8(fallback);
    // A null key returns the fallback unchanged; otherwise the translation is looked up with the
    // fallback as its default.
    return key ? UtilRepository::getText(QString::fromLatin1(key), text) : text;
}

StorageRepository &storage()
{
    return getIt<StorageRepository>();
}

} // namespace

SettingChoiceController::SettingChoiceController(QObject *parent) : QObject(parent)
{
    if (MyApp *app = MyApp::instance())
        m_localization = &app->context().read<LocalizationBloc>();
}

bool SettingChoiceController::frameOf(const QString &dialog, Frame &frame)
{
    if (dialog == kGuideShiftDialog) {
        // The guide shift frame has a fixed height and leaves rows at zero.
        frame = {word("guide_shift", "Guide Time Shift"), 600};
        return true;
    }
    if (const ChoiceDialog *d = findDialog(dialog)) {
        int rows = 0;
        // Counts the places that hold a value: two for layout and time format, three for the
        // others.
        for (const Option &o : d->options)
            rows += o.value ? 1 : 0;
        frame = {word(d->titleKey, d->title), d->height, rows};
        return true;
    }
    return false;
}

QStringList SettingChoiceController::dialogNames()
{
    QStringList names;
    for (const ChoiceDialog &d : kDialogs)
        names << QString::fromLatin1(d.name);
    names << kGuideShiftDialog;
    return names;
}

void SettingChoiceController::setDialog(const QString &dialog)
{
    // Setting the same name again keeps the current check, so a choice not yet accepted survives.
    if (dialog == m_dialog)
        return;
    m_dialog = dialog;
    m_options.clear();
    int checked = -1;
    if (dialog == kLanguageDialog) {
        // Each entry's name becomes the option text and its code the value.
        const QVariantList languages = storage().getCoreListData();
        QString code = appValues().selectedLanguageCode();
        int fallback = -1;
        for (const QVariant &entry : languages) {
            const QVariantMap language = entry.toMap();
            const QString value = language.value(QStringLiteral("code")).toString();
            // The first entry whose code matches the language in use is checked; the first "en"
            // entry is remembered as the fallback.
            if (checked < 0 && value == code)
                checked = int(m_options.size());
            if (fallback < 0 && value == QLatin1String("en"))
                fallback = int(m_options.size());
            m_options << QVariantMap{{QStringLiteral("text"), language.value(QStringLiteral("name"))},
                                     {QStringLiteral("value"), value}};
        }
        // An empty language list leaves checked at -1, so accept gives false.
        if (checked < 0 && !m_options.isEmpty())
            checked = fallback >= 0 ? fallback : 0;
    } else if (dialog == kGuideShiftDialog) {
        bool ok = false;
        // A stored value that does not parse as a number leaves ok false and so matches no row.
        const double stored = storage().getCoreData(QString::fromLatin1(K::guideShift)).toDouble(&ok);
        // Half hours from -24 to 28 are -12 to +14 hours, 53 rows; each value is the number of
        // hours, for example -3 gives "-1.5".
        for (int half = -24; half <= 28; ++half) {
            if (half == 0 || (ok && stored * 2 == half))
                checked = int(m_options.size());
            m_options << QVariantMap{{QStringLiteral("text"), shiftText(half)},
                                     {QStringLiteral("value"), QString::number(half / 2.0)}};
            if (ok && stored * 2 == half)
                ok = false; // found: later rows are not checked again
        }
    } else if (const ChoiceDialog *d = findDialog(dialog)) {
        // The stored value is compared as text with each option value.
        QString stored = storage().getCoreData(QString::fromLatin1(d->storageKey));
        int unset = -1;
        for (const Option &option : d->options) {
            if (!option.value)
                break;
            const QString value = QString::fromLatin1(option.value);
            if (value == stored)
                checked = int(m_options.size());
            if (value == QLatin1String(d->unset))
                unset = int(m_options.size());
            m_options << QVariantMap{{QStringLiteral("text"), word(option.textKey, option.text)},
                                     {QStringLiteral("value"), value}};
        }
        // With nothing valid stored, the option holding the dialog's unset value is checked:
        // Automatic checks "1", the everyday option. The stream format's unset value is empty and
        // matches no option, so nothing is checked.
        if (checked < 0)
            checked = unset;
    }
    m_checked = checked;
    emit dialogChanged();
    emit checkedIndexChanged();
}

void SettingChoiceController::choose(int index)
{
    // An index out of range, or the one already checked, changes nothing and emits nothing.
    if (index < 0 || index >= m_options.size() || index == m_checked)
        return;
    m_checked = index;
    emit checkedIndexChanged();
}

bool SettingChoiceController::accept()
{
    // When nothing is checked OK gives false and storage is left untouched.
    if (m_checked < 0 || m_checked >= m_options.size())
        return false;
    const QString value = m_options.at(m_checked).toMap().value(QStringLiteral("value")).toString();
    if (m_dialog == kLanguageDialog) {
        if (!m_localization)
            return false;
        // The language is applied through the state holder, not written here.
        m_localization->selectLanguage(value);
        return true;
    }
    const ChoiceDialog *d = findDialog(m_dialog);
    if (!d && m_dialog != kGuideShiftDialog)
        return false;
    // The guide shift is not in the table, so it uses its own key.
    const QString key = QString::fromLatin1(d ? d->storageKey : K::guideShift);
    // The value is written only when it differs from the stored one; an unchanged value still
    // counts as success.
    if (storage().getCoreData(key) != value)
        storage().saveCoreData(key, value);
    return true;
}
