/*
 * Builds the settings menu from one fixed table and turns a click on an entry into a push of the
 * playlist screen or a dialog shown through DialogHost. entries() walks the table in order and
 * translates each title through the word table, falling back to the English text, and QML re-reads
 * it whenever WordTableNotifier reports a language change. dialogOptions() maps an entry's dialog
 * name to a frame: title, width, height, and for some dialogs padding and content properties.
 * Choice lists are sent to SettingChoiceWidget with their own name as dialogName. asksPin() and
 * dialogOptions() are static and need no instance state.
 */
#include "views/setting/setting_screen_controller.h"

#include "repositories/storage/storage_repository.h"
#include "repositories/util/util_repository.h"
#include "shared/config/service_locator.h"
#include "shared/navigation/dialog_host.h"
#include "shared/navigation/navigator.h"
#include "shared/utils/language_strings.h"
#include "views/setting/setting_choice_controller.h"

#include <algorithm>

namespace {

// One menu row. titleKey is the word-table key for the title and title its fallback text; icon is
// an image file name; dialog is the QML content a click opens; section is the content kind
// (channel, movie or series) passed to the section dialogs.
struct Entry {
    const char *titleKey;
    const char *title;
    const char *icon;
    const char *dialog; // the dialog's content; null for Change Playlist
    const char *section; // for the dialogs of one section
};

// Array order is menu order: onClick, asksPin and dialogOptions index this array by position.
// Position 1 must stay Change Playlist, because onClick tests for 1 and its null dialog makes
// dialogOptions return an empty map. The size is tied to kEntryCount, so adding more rows than
// that fails to compile.
const Entry kEntries[SettingScreenController::kEntryCount] = {
    {"parent_control", "Parental Control", "lock.png", "SettingLockWidget", nullptr},
    {"change_playlist", "Change Playlist", "playlist.png", nullptr, nullptr},
    {"change_language", "Change Language", "change_language.png", "SettingLanguageWidget", nullptr},
    {"change_layout", "Change Layout", "widget.png", "SettingLayoutWidget", nullptr},
    {"hide_live_category", "Hide Live Categories", "hiding.png", "LockCategoryList", "channel"},
    {"hide_vod_category", "Hide Vod Categories", "hiding.png", "LockCategoryList", "movie"},
    {"hide_series_category", "Hide Series Categories", "hiding.png", "LockCategoryList", "series"},
    {"clear_history_channels", "Clear History Channels", "delete_history.png", "SettingClearWidget", "channel"},
    {"clear_history_movies", "Clear History Movies", "delete_history.png", "SettingClearWidget", "movie"},
    {"clear_history_sereis", "Clear History Sereis", "delete_history.png", "SettingClearWidget", "series"},
    {"live_sort", "Live Channel Sort", "sort.png", "SettingSortWidget", nullptr},
    {"live_stream_format", "Live Stream Format", "icon_live.png", "SettingStreamFormatWidget", nullptr},
    {"automatic", "Automatic", "automatic.png", "SettingAutomaticWidget", nullptr},
    {"time_format", "Time Format", "timmer.png", "SettingTimeWidget", nullptr},
    {"subtitle_settings", "Subtitle Settings", "subtitle.png", "SettingSubtitleWidget", nullptr},
    {"guide_shift", "Guide Time Shift", "timmer.png", "SettingGuideShiftWidget", nullptr},
};

// Looks the key up in the word table in use and passes the fallback, read as UTF-8, to getText as
// the default text.
QString word(const char *key, const char *fallback)
{
    return UtilRepository::getText(QString::fromLatin1(key), QString::fromUtf8(fallback));
}

// Any section other than channel or movie, including an empty one, gets the series title.
QString clearTitle(const QString &section)
{
    if (section == QLatin1String("channel"))
        return word("clear_channel_title", "Select channel names that you want to clear.");
    if (section == QLatin1String("movie"))
        return word("clear_movie_title", "Select movie names that you want to clear.");
    return word("clear_series_title", "Select series names that you want to clear.");
}

} // namespace

SettingScreenController::SettingScreenController(QObject *parent) : QObject(parent)
{
    // The titles follow a language switch at once.
    connect(&WordTableNotifier::instance(), &WordTableNotifier::changed, this,
            &SettingScreenController::entriesChanged);
}

// Builds a fresh list on every read, with no cache, so each call translates all sixteen titles
// with the current word table.
QVariantList SettingScreenController::entries() const
{
    QVariantList list;
    for (const Entry &e : kEntries)
        list << QVariantMap{{QStringLiteral("title"), word(e.titleKey, e.title)},
                            {QStringLiteral("icon"), QString::fromLatin1(e.icon)}};
    return list;
}

namespace {

// The list dialogs' frames hold every option row (50 each) above the button
// row (46) at once: the given heights with the default padding hid the last
// option (the layout dialog's "Grid Layout", a third language) below the
// buttons. A tighter top padding keeps most frames at their given height; a
// frame grows only when its rows still would not fit, up to 600 (a longer
// list scrolls).
const QVariantList kListPadding{15, 10, 15, 15};
// The fixed terms add up to 146, so needed is 146 + 50 × rows; for 3 rows that is 296. The result
// is never below given: given 250 becomes 296, given 400 stays 400, and 10 rows (646) stop at 600
// unless given is larger.
int listFrameHeight(int given, int rows)
{
    const int needed = 55 + 10 + 10 + 15 + 50 * rows + 10 + 46;
    return std::max(given, std::min(needed, 600));
}

} // namespace

// Returns an empty map for a position outside the table or for an entry without a dialog, which
// onClick reads as nothing to show. Otherwise it starts from contentUrl and a centred title, and
// the first matching branch adds the frame. A name that matches no branch and that frameOf does
// not know keeps only those two keys.
QVariantMap SettingScreenController::dialogOptions(int position)
{
    if (position < 0 || position >= kEntryCount || !kEntries[position].dialog)
        return {};
    const Entry &e = kEntries[position];
    const QString content = QString::fromLatin1(e.dialog);
    const QString section = e.section ? QString::fromLatin1(e.section) : QString();
    QVariantMap options{{QStringLiteral("contentUrl"), content},
                        {QStringLiteral("titleAlign"), QStringLiteral("center")}};
    // Writes the three frame keys. Each branch calls it once, and insert replaces any earlier
    // value.
    const auto frame = [&options](const QString &title, int width, int height) {
        options.insert(QStringLiteral("title"), title);
        options.insert(QStringLiteral("width"), width);
        options.insert(QStringLiteral("height"), height);
    };
    // Filled only by frameOf in the last branch, and read only when frameOf returned true.
    SettingChoiceController::Frame choice;
    if (content == QLatin1String("SettingLockWidget")) {
        frame(word("parent_control", "Parent Control"), 550, 560);
    } else if (content == QLatin1String("SettingLanguageWidget")) {
        // The count comes from the stored core list. With 4 languages the given height is min(340,
        // 600) = 340, and listFrameHeight(340, 4) = max(340, 346) = 346.
        const int languages = int(getIt<StorageRepository>().getCoreListData().size());
        frame(word("change_language", "Change Language"), 600,
              listFrameHeight(std::min(60 * languages + 100, 600), languages));
        options.insert(QStringLiteral("padding"), kListPadding);
        options.insert(QStringLiteral("contentProps"), QVariantMap{{QStringLiteral("dialogName"), content}});
        // Replaces the contentUrl set at the start: the dialog shown is SettingChoiceWidget, which
        // receives the original name through dialogName.
        options.insert(QStringLiteral("contentUrl"), QStringLiteral("SettingChoiceWidget"));
    } else if (content == QLatin1String("LockCategoryList")) {
        frame(word("select_categories_you_want_to_hide", "Selct Categories you want to hide"), 600, 500);
        options.insert(QStringLiteral("contentProps"), QVariantMap{{QStringLiteral("section"), section}});
    } else if (content == QLatin1String("SettingClearWidget")) {
        frame(clearTitle(section), 600, 600);
        options.insert(QStringLiteral("contentProps"), QVariantMap{{QStringLiteral("section"), section}});
    } else if (content == QLatin1String("SettingSubtitleWidget")) {
        frame(word("subtitle_settings", "Subtile Setting"), 600, 365);
    } else if (SettingChoiceController::frameOf(content, choice)) {
        frame(choice.title, 600, listFrameHeight(choice.height, choice.rows));
        options.insert(QStringLiteral("padding"), kListPadding);
        options.insert(QStringLiteral("contentProps"), QVariantMap{{QStringLiteral("dialogName"), content}});
        options.insert(QStringLiteral("contentUrl"), QStringLiteral("SettingChoiceWidget"));
    }
    return options;
}

// True only for the three hide-category entries and the three clear-history entries. Out-of-range
// positions and Change Playlist give false.
bool SettingScreenController::asksPin(int position)
{
    if (position < 0 || position >= kEntryCount || !kEntries[position].dialog)
        return false;
    const QLatin1String dialog(kEntries[position].dialog);
    return dialog == QLatin1String("LockCategoryList") || dialog == QLatin1String("SettingClearWidget");
}

void SettingScreenController::onClick(int position)
{
    // Change Playlist opens a screen instead of a dialog, so it is handled before dialogOptions.
    if (position == 1) {
        Navigator::instance().push(QStringLiteral("PlaylistScreen"));
        return;
    }
    const QVariantMap options = dialogOptions(position);
    // At this point the map is empty only for an out-of-range position, and then nothing is shown.
    if (!options.isEmpty())
        DialogHost::instance().showAlertDialog(options);
}
