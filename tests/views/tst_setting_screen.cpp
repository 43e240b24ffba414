// The settings screen in the real window, used as a person would: from the
// home screen, every entry opening its dialog or the playlist screen, and a
// choice dialog, the subtitle dialog and the PIN change worked with the mouse
// and the keyboard.

#include <QDir>

#include "repositories/storage/storage_keys.h"
#include "shared/utils/app_values.h"
#include "words.h"
#include "repositories/util/util_repository.h"
#include "repositories/player/player_repository.h"
#include "ui_fixture.h"

namespace {

// Reads back the raw text the StorageRepository registered with getIt holds under a core key, so
// tests check what was persisted rather than what a widget shows.
QString core(const char *key)
{
    return getIt<StorageRepository>().getCoreData(QString::fromLatin1(key));
}

} // namespace

class TestSettingScreen : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    // Clicks the settings button, then processes events until Navigator reports SettingScreen.
    // QTest::qWaitFor gives up after its default five seconds, and then this returns nullptr so
    // the caller's QVERIFY fails; otherwise it returns the window's current screen item.
    QQuickItem *openSettings(uitest::Window &w)
    {
        w.click(w.find(QStringLiteral("settingsButton")));
        if (!QTest::qWaitFor([] { return Navigator::instance().currentScreen() == "SettingScreen"; }))
            return nullptr;
        return w.currentScreen();
    }
    // Activates entry `position` and waits for the dialog it opens.
    QQuickItem *openEntry(uitest::Window &w, int position, const QString &content)
    {
        // Entries are found by position through their objectName, "settingEntry" followed by the
        // index, so the numbers in the data rows are positions in the menu.
        w.click(w.find(QStringLiteral("settingEntry%1").arg(position)));
        // Waits for the dialog's widget, found by objectName anywhere in the window; the lookup
        // runs once more after the wait to return it.
        if (!QTest::qWaitFor([&] { return w.find(content) != nullptr; }))
            return nullptr;
        return w.find(content);
    }

private slots:
    // The temporary directory lives as long as the test object, so every test function below runs
    // in the one process set up here.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        uitest::setUpProcess(m_dir);
    }

    // Each row pairs an entry position with the objectName of the widget its dialog holds and the
    // title its frame must carry. Position 1 opens a screen and positions 4 to 9 ask the PIN
    // first, so those are tested on their own below.
    void everyEntryOpensItsDialog_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("title");
        QTest::addRow("parental control") << 0 << "settingLockWidget" << "Parent Control";
        QTest::addRow("language") << 2 << "settingChoiceWidget" << "Change Language";
        QTest::addRow("layout") << 3 << "settingChoiceWidget" << "Change Layout";
        QTest::addRow("sort") << 10 << "settingChoiceWidget" << "Live Channel Sort";
        QTest::addRow("stream format") << 11 << "settingChoiceWidget" << "Stream Format";
        QTest::addRow("automatic") << 12 << "settingChoiceWidget" << "Automatic";
        QTest::addRow("time format") << 13 << "settingChoiceWidget" << "Tiem Format";
        QTest::addRow("subtitles") << 14 << "settingSubtitleWidget" << "Subtile Setting";
        QTest::addRow("guide shift") << 15 << "settingChoiceWidget" << "Guide Time Shift";
    }
    // Each row builds a fresh window on the home screen and goes through the settings button, as a
    // user would.
    void everyEntryOpensItsDialog()
    {
        QFETCH(int, position);
        QFETCH(QString, content);
        QFETCH(QString, title);
        uitest::Window w(QStringLiteral("HomeScreen"));
        QVERIFY(openSettings(w));
        // settingEntry14 lies near the end of the list, so waiting for it keeps the click from
        // racing the building of the entries.
        QTRY_VERIFY(w.find("settingEntry14"));
        QVERIFY(openEntry(w, position, content));
        auto *frame = w.find(QStringLiteral("dialogFrame"));
        QVERIFY(frame);
        QCOMPARE(frame->property("title").toString(), title);
        // Escape must close only the dialog: no dialog stays open, and the screen is still
        // SettingScreen rather than back to HomeScreen.
        w.key(Qt::Key_Escape);
        QTRY_COMPARE(DialogHost::instance().openDialogs(), 0);
        QCOMPARE(Navigator::instance().currentScreen(), QStringLiteral("SettingScreen"));
    }

    // Hiding categories and clearing the history ask the PIN first; a wrong
    // PIN opens nothing, Cancel leaves the menu as it was.
    void guardedEntriesAskThePin_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("title");
        const QString hide = QStringLiteral("Selct Categories you want to hide");
        QTest::addRow("hide live") << 4 << "lockCategoryList" << hide;
        QTest::addRow("hide movies") << 5 << "lockCategoryList" << hide;
        QTest::addRow("hide series") << 6 << "lockCategoryList" << hide;
        QTest::addRow("clear channels") << 7 << "settingClearWidget" << "Select channel names that you want to clear.";
        QTest::addRow("clear movies") << 8 << "settingClearWidget" << "Select movie names that you want to clear.";
        QTest::addRow("clear series") << 9 << "settingClearWidget" << "Select series names that you want to clear.";
    }
    void guardedEntriesAskThePin()
    {
        QFETCH(int, position);
        QFETCH(QString, content);
        QFETCH(QString, title);
        uitest::Window w(QStringLiteral("SettingScreen"));
        QTRY_VERIFY(w.find("settingEntry14"));
        // Clicks the guarded entry and waits for the PIN field; false on timeout lets QVERIFY
        // report a missing question.
        const auto ask = [&] {
            w.click(w.find(QStringLiteral("settingEntry%1").arg(position)));
            return QTest::qWaitFor([&] { return w.find(QStringLiteral("pinField")) != nullptr; });
        };
        // Cancel: nothing opens.
        QVERIFY(ask());
        // Before any PIN is given, the guarded widget must not exist yet.
        QVERIFY(!w.find(content));
        w.key(Qt::Key_Escape);
        QTRY_COMPARE(DialogHost::instance().openDialogs(), 0);
        QVERIFY(!w.find(content));
        // A wrong PIN keeps the question; the right one opens the dialog.
        QVERIFY(ask());
        // The wrong PIN is checked at once, with no QTRY: exactly one dialog, the PIN question, is
        // still open and the guarded widget has not appeared.
        w.type(QStringLiteral("9"));
        w.key(Qt::Key_Return);
        QCOMPARE(DialogHost::instance().openDialogs(), 1);
        QVERIFY(!w.find(content));
        // This relies on the PIN still being the default. QTest runs slots in declaration order,
        // and pinChangeByKeyboard, which stores 42, comes last.
        w.type(UtilRepository::defaultLockCode());
        w.key(Qt::Key_Return);
        QTRY_VERIFY(w.find(content));
        // The guarded widget takes the PIN question's place inside a single dialog: the frame now
        // carries the entry's title and the count is still one.
        QCOMPARE(w.find(QStringLiteral("dialogFrame"))->property("title").toString(), title);
        QCOMPARE(DialogHost::instance().openDialogs(), 1);
        w.key(Qt::Key_Escape);
        QTRY_COMPARE(DialogHost::instance().openDialogs(), 0);
    }

    // Every entry's title reads whole inside its tile, in every interface
    // language, and no two read alike.
    void titlesReadWhole_data()
    {
        // The column picks which translation of each words::table() entry is installed: 0 the
        // English text, 1 the French, any other the Spanish.
        QTest::addColumn<int>("column");
        QTest::addRow("English") << 0;
        QTest::addRow("French") << 1;
        QTest::addRow("Spanish") << 2;
    }
    void titlesReadWhole()
    {
        QFETCH(int, column);
        QHash<QString, QString> table;
        for (const words::Entry &e : words::table())
            table.insert(QString::fromUtf8(e.key), QString::fromUtf8(column == 0 ? e.en : column == 1 ? e.fr : e.es));
        // The table is installed before the window is built, so the settings screen is made in
        // that language from the start.
        appValues().setWords(table);
        uitest::Window w(QStringLiteral("SettingScreen"));
        QTRY_VERIFY(w.find("settingEntry14"));
        // Waiting for a rendered frame lets the layout settle before any sizes are measured.
        w.waitForFrame();
        QStringList titles;
        const QRectF window(0, 0, w.window->width(), w.window->height());
        // The loop stops at the first missing index, so it sees every entry only while they are
        // numbered without gaps from 0.
        for (int i = 0; auto *entry = w.find(QStringLiteral("settingEntry%1").arg(i)); ++i) {
            auto *label = uitest::findItem(entry, QStringLiteral("label"));
            auto *face = uitest::findItem(entry, QStringLiteral("face"));
            const QString text = label->property("text").toString();
            QVERIFY2(!label->property("truncated").toBool(), qPrintable(text));
            // Both rectangles are mapped into scene coordinates. The label must fit inside its
            // tile's face and the face inside the window, so neither clipping nor overflow passes.
            const QRectF labelRect = label->mapRectToScene(QRectF(0, 0, label->width(), label->height()));
            const QRectF faceRect = face->mapRectToScene(QRectF(0, 0, face->width(), face->height()));
            QVERIFY2(faceRect.contains(labelRect), qPrintable(text));
            QVERIFY2(window.contains(faceRect), qPrintable(text));
            titles << text;
        }
        // Sixteen entries, positions 0 to 15. Duplicate titles collapse in the QSet, so equal
        // sizes mean every title is distinct.
        QCOMPARE(titles.size(), 16);
        QCOMPARE(QSet<QString>(titles.cbegin(), titles.cend()).size(), titles.size());
        if (column == 1) {
            const QString folder = QStringLiteral(VANTIRO_BINARY_DIR "/screenshots");
            QDir().mkpath(folder);
            // Only the French run saves a screenshot, into the build tree's screenshots folder.
            QVERIFY(w.window->grabWindow().save(folder + QStringLiteral("/settings-french.png")));
        }
        // The empty table undoes the language installed above, for the tests that follow.
        appValues().setWords({});
    }

    // Entry 1 pushes PlaylistScreen instead of opening a dialog. Each Escape pops one screen,
    // until the stack holds HomeScreen alone.
    void changePlaylistAndBack()
    {
        uitest::Window w(QStringLiteral("HomeScreen"));
        QVERIFY(openSettings(w));
        QTRY_VERIFY(w.find("settingEntry1"));
        w.click(w.find("settingEntry1"));
        QTRY_COMPARE(Navigator::instance().currentScreen(), QStringLiteral("PlaylistScreen"));
        w.key(Qt::Key_Escape);
        QTRY_COMPARE(Navigator::instance().currentScreen(), QStringLiteral("SettingScreen"));
        w.key(Qt::Key_Escape);
        QTRY_COMPARE(Navigator::instance().screens(), QStringList{"HomeScreen"});
    }

    // Cancel keeps the stored value; OK stores the tapped option.
    void streamFormatByMouse()
    {
        uitest::Window w(QStringLiteral("HomeScreen"));
        QVERIFY(openSettings(w));
        QTRY_VERIFY(w.find("settingEntry11"));
        // Cancel runs first, so when it is checked no value has been stored yet; OK then runs on a
        // freshly opened dialog.
        for (const QString &button : {QStringLiteral("cancelButton"), QStringLiteral("okButton")}) {
            QQuickItem *dialog = openEntry(w, 11, "settingChoiceWidget");
            QVERIFY(dialog);
            QTRY_VERIFY(uitest::findItem(dialog, "row2"));
            w.click(uitest::findItem(dialog, "row2"));
            // The tapped row must show as checked before either button decides whether it is kept.
            QTRY_VERIFY(uitest::findItem(dialog, "row2")->property("checked").toBool());
            w.click(uitest::findItem(dialog, button));
            QTRY_COMPARE(DialogHost::instance().openDialogs(), 0);
            // After OK the key holds "2", the index of row2. After Cancel it still reads empty,
            // since nothing was written.
            QCOMPARE(core(StorageKeys::streamFormat), button == "okButton" ? QStringLiteral("2") : QString());
        }
    }

    // The guide shift: 53 half hours; the list opens on the stored one and
    // OK stores the chosen one.
    void guideShiftIsStored()
    {
        uitest::Window w(QStringLiteral("HomeScreen"));
        QVERIFY(openSettings(w));
        QTRY_VERIFY(w.find("settingEntry15"));
        QQuickItem *dialog = openEntry(w, 15, "settingChoiceWidget");
        QVERIFY(dialog);
        auto *ctl = qvariant_cast<QObject *>(dialog->property("controller"));
        QVERIFY(ctl);
        QCOMPARE(ctl->property("options").toList().size(), 53);
        QCOMPARE(ctl->property("checkedIndex").toInt(), 24); // 0:00
        // choose is invoked on the controller directly instead of scrolling the list. Index 24 is
        // 0:00 and each step is half an hour, so index 27 is three steps later: +1:30, stored as
        // the hours value "1.5".
        QVERIFY(QMetaObject::invokeMethod(ctl, "choose", Q_ARG(int, 27)));
        QTRY_VERIFY(uitest::findItem(dialog, "okButton"));
        w.click(uitest::findItem(dialog, "okButton"));
        QTRY_COMPARE(DialogHost::instance().openDialogs(), 0);
        QCOMPARE(core(StorageKeys::guideShift), QStringLiteral("1.5"));
        QCOMPARE(PlayerRepository::guideShift(getIt<StorageRepository>()), 1.5);
        // Reopening the dialog must start on the stored choice, index 27, whose option text reads
        // "+1:30".
        dialog = openEntry(w, 15, "settingChoiceWidget");
        QVERIFY(dialog);
        ctl = qvariant_cast<QObject *>(dialog->property("controller"));
        QCOMPARE(ctl->property("checkedIndex").toInt(), 27);
        QCOMPARE(ctl->property("options").toList().at(27).toMap().value("text").toString(), QStringLiteral("+1:30"));
        w.key(Qt::Key_Escape);
        QTRY_COMPARE(DialogHost::instance().openDialogs(), 0);
    }

    void subtitleSizeByKeyboard()
    {
        uitest::Window w(QStringLiteral("HomeScreen"));
        QVERIFY(openSettings(w));
        QTRY_VERIFY(w.find("settingEntry14"));
        QQuickItem *dialog = openEntry(w, 14, "settingSubtitleWidget");
        QVERIFY(dialog);
        auto *down = uitest::findItem(dialog, "sizeDown");
        // Focus is given to the size-down button by hand, so that Return presses it.
        down->forceActiveFocus(Qt::TabFocusReason);
        w.key(Qt::Key_Return);
        // Checked with no QTRY, so one press must both update the label and store the size,
        // "19.0", on the key press itself.
        QCOMPARE(uitest::findItem(dialog, "sizeLabel")->property("text").toString(), QStringLiteral("19px"));
        QCOMPARE(core(StorageKeys::subtitleSize), QStringLiteral("19.0"));
        // The switch turns subtitles off at once.
        w.click(uitest::findItem(dialog, "subtitleSwitch"));
        QCOMPARE(core(StorageKeys::subtitleEnabled), QStringLiteral("0"));
        QVERIFY(!getIt<UtilRepository>().getSubtitleEnabled());
        // The colour button opens the picker; a click in it stores a colour.
        w.click(uitest::findItem(dialog, "textColorButton"));
        QTRY_VERIFY(w.find("svField"));
        const QString before = core(StorageKeys::subtitleColor);
        // The click lands 30 units inside the picker's field, measured in the field's own
        // coordinates and mapped to the scene for the window-level mouse event.
        QTest::mouseClick(w.window, Qt::LeftButton, Qt::NoModifier,
                          w.find("svField")->mapToScene(QPointF(30, 30)).toPoint());
        QVERIFY(core(StorageKeys::subtitleColor) != before);
        QVERIFY(core(StorageKeys::subtitleColor).toLongLong() > 0x7FFFFFFFLL); // opaque: above 2^31
    }

    void pinChangeByKeyboard()
    {
        uitest::Window w(QStringLiteral("HomeScreen"));
        QVERIFY(openSettings(w));
        QTRY_VERIFY(w.find("settingEntry0"));
        QQuickItem *dialog = openEntry(w, 0, "settingLockWidget");
        QVERIFY(dialog);
        // The spy is created after the dialog opens, so it records only the toasts this dialog
        // raises.
        QSignalSpy toasts(&DialogHost::instance(), &DialogHost::toastRequested);
        QTRY_VERIFY(uitest::findItem(dialog, "currentPin")->hasActiveFocus());
        // Tab moves from the current PIN to the new PIN and then to the confirmation, so "42" and
        // "24" are meant not to match.
        w.type(UtilRepository::defaultLockCode());
        w.key(Qt::Key_Tab);
        w.type("42");
        w.key(Qt::Key_Tab);
        w.type("24");
        w.key(Qt::Key_Return);
        // last() is the most recent toast, and first() is its text argument.
        QCOMPARE(toasts.last().first().toString(), QStringLiteral("Password does not match"));
        QVERIFY(!uitest::findItem(dialog, "newPin")->property("valid").toBool());
        QCOMPARE(DialogHost::instance().openDialogs(), 1);

        // The confirmation is set straight through its text property, not typed, and OK is clicked
        // with the mouse this time.
        uitest::findItem(dialog, "confirmPin")->setProperty("text", "42");
        w.click(uitest::findItem(dialog, "okButton"));
        QCOMPARE(toasts.last().first().toString(),
                 QStringLiteral("Your parent account password changed successfully"));
        QTRY_COMPARE(DialogHost::instance().openDialogs(), 0);
        // From here on the stored PIN is "42", which is why this test runs last.
        QVERIFY(getIt<UtilRepository>().checkLockCode("42"));
    }
};

QTEST_MAIN(TestSettingScreen)
#include "tst_setting_screen.moc"
