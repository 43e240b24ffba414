#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>

// Notices, dialogs and the busy indicator. C++ services and QML screens call it;
// the window's QML overlay (DialogLayer) listens to its signals and answers back.
// Every call returns at once; answers come back through callbacks.
class DialogHost : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool progressing READ progressing NOTIFY progressingChanged)
    Q_PROPERTY(int openDialogs READ openDialogs NOTIFY openDialogsChanged)
public:
    static DialogHost &instance();
    explicit DialogHost(QObject *parent = nullptr) : QObject(parent) {}

    // A floating notice; width and bottom offset in logical pixels (negative
    // means the default: width 300, lower edge 30 below the middle). It stays
    // `durationMs` (Notices::kShortMs or kLastingMs).
    Q_INVOKABLE void showToast(const QString &text, double width = -1, double bottom = -1,
                               int durationMs = 1000);

    // A framed message dialog with an OK button.
    Q_INVOKABLE void showAlertDialog(const QString &title, const QString &message);
    // A framed dialog around caller-supplied content. Options:
    //   content      a QML Component (from QML), or
    //   contentUrl   the address of a QML file / a registered QML type name (from C++)
    //   contentProps map of initial properties for the content
    //   title, width, height,
    //   padding      [left, top, right, bottom] (default [15, 30, 15, 20])
    //   titleRule    bool (default true)
    //   titleAlign   "start" (default), "center" or "end"
    //   titleSize    pixel size of the title (default 18)
    // The content closes its dialog through the attached `dialog` property it
    // receives (dialog.close()) or DialogHost.closeDialog().
    Q_INVOKABLE void showAlertDialog(const QVariantMap &options);

    // Which button holds the keyboard focus when a question opens: the answer
    // that loses nothing, so a stray Enter is harmless.
    enum class SafeAnswer { No, Yes };

    // Yes runs onYes after the dialog has closed; No (or Escape, or a click
    // outside) only closes it and runs onNo.
    void showYesNoAlertDialog(const QString &title, const QString &message,
                              std::function<void()> onYes, std::function<void()> onNo = {},
                              SafeAnswer safe = SafeAnswer::No);
    // QML form: onYes is a JavaScript function (kept opaque here).
    Q_INVOKABLE void showYesNoAlertDialog(const QString &title, const QString &message,
                                          const QVariant &onYes, bool yesIsSafe = false);

    // Busy indicator: true opens it, false closes it (also when the user already
    // closed it with a click outside, which does not stop the work).
    Q_INVOKABLE void showProgressing(bool shown = true);
    bool progressing() const { return m_progressing; }

    // Closes the topmost dialog (framed, yes/no or busy indicator), if any.
    Q_INVOKABLE void closeDialog();

    int openDialogs() const { return m_openDialogs; }

    // --- called by the QML overlay -------------------------------------
    // A yes/no dialog `id` has closed with the given answer.
    Q_INVOKABLE void answerYesNo(int id, bool yes);
    // The overlay reports how many dialogs it shows.
    Q_INVOKABLE void setOpenDialogs(int count);
    // The user closed the busy indicator.
    Q_INVOKABLE void progressingDismissed();

signals:
    void toastRequested(const QString &text, double width, double bottom, int durationMs);
    void alertRequested(const QString &title, const QString &message);
    void dialogRequested(const QVariantMap &options);
    void yesNoRequested(int id, const QString &title, const QString &message, bool yesIsSafe);
    void progressingChanged();
    void closeRequested();
    void openDialogsChanged();
    // Asks the overlay to call a JavaScript callback given by QML.
    void callbackRequested(const QVariant &callback);

private:
    bool m_progressing = false;
    int m_nextId = 1;
    int m_openDialogs = 0;
    QHash<int, std::pair<std::function<void()>, std::function<void()>>> m_pending;
    QHash<int, QVariant> m_scriptPending;
};
