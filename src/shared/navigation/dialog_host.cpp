/*
 * Turns calls from C++ and QML into request signals for the window's overlay, and routes the
 * overlay's answers back. Yes/no questions get an id that keys their pending callbacks until
 * answerYesNo takes them out. The busy flag and the open-dialog count are stored and announced
 * only when they change.
 */
#include "shared/navigation/dialog_host.h"

#include "shared/utils/notices.h"

DialogHost &DialogHost::instance()
{
    // Built once, on first use, together with the link that shows every Notices toast through this
    // host.
    static DialogHost *host = [] {
        auto *created = new DialogHost; // lives for the whole run
        // The services' notices are shown like any other.
        QObject::connect(&Notices::instance(), &Notices::toastRequested, created,
                         [created](const QString &text, double width, int durationMs) {
                             // Notices gives no bottom offset, so -1 selects the default one.
                             created->showToast(text, width, -1, durationMs);
                         });
        return created;
    }();
    return *host;
}

void DialogHost::showToast(const QString &text, double width, double bottom, int durationMs)
{
    emit toastRequested(text, width, bottom, durationMs);
}

void DialogHost::showAlertDialog(const QString &title, const QString &message)
{
    emit alertRequested(title, message);
}

void DialogHost::showAlertDialog(const QVariantMap &options)
{
    emit dialogRequested(options);
}

void DialogHost::showYesNoAlertDialog(const QString &title, const QString &message,
                                      std::function<void()> onYes, std::function<void()> onNo,
                                      SafeAnswer safe)
{
    // Ids start at 1, and both overloads draw from m_nextId, so an id sits in at most one of the
    // two pending tables.
    const int id = m_nextId++;
    m_pending.insert(id, {std::move(onYes), std::move(onNo)});
    emit yesNoRequested(id, title, message, safe == SafeAnswer::Yes);
}

void DialogHost::showYesNoAlertDialog(const QString &title, const QString &message,
                                      const QVariant &onYes, bool yesIsSafe)
{
    const int id = m_nextId++;
    m_scriptPending.insert(id, onYes);
    emit yesNoRequested(id, title, message, yesIsSafe);
}

void DialogHost::showProgressing(bool shown)
{
    if (m_progressing == shown)
        return;
    m_progressing = shown;
    emit progressingChanged();
}

void DialogHost::progressingDismissed()
{
    // Goes through showProgressing, so the signal fires only if the indicator was still marked
    // open.
    showProgressing(false);
}

void DialogHost::closeDialog()
{
    emit closeRequested();
}

void DialogHost::setOpenDialogs(int count)
{
    if (m_openDialogs == count)
        return;
    m_openDialogs = count;
    emit openDialogsChanged();
}

void DialogHost::answerYesNo(int id, bool yes)
{
    // take removes the entry, so a repeated answer for the same id finds nothing. In the QML form
    // only Yes calls back; No just drops the callback.
    if (m_scriptPending.contains(id)) {
        const QVariant callback = m_scriptPending.take(id);
        if (yes && callback.isValid())
            emit callbackRequested(callback);
        return;
    }
    // An unknown id yields an empty pair, so neither action runs.
    auto actions = m_pending.take(id);
    const auto &action = yes ? actions.first : actions.second;
    if (action)
        action();
}
