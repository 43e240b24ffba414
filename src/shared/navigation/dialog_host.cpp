#include "shared/navigation/dialog_host.h"

DialogHost &DialogHost::instance()
{
    static DialogHost *host = new DialogHost; // lives for the whole run
    return *host;
}

void DialogHost::showToast(const QString &text, double width, double bottom)
{
    emit toastRequested(text, width, bottom);
}

void DialogHost::showAlertDialog(const QString &title, const QString &message)
{
    emit alertRequested(title, message);
}

void DialogHost::showYesNoAlertDialog(const QString &title, const QString &message,
                                      std::function<void()> onYes, std::function<void()> onNo)
{
    const int id = m_nextId++;
    m_pending.insert(id, {std::move(onYes), std::move(onNo)});
    emit yesNoRequested(id, title, message);
}

void DialogHost::showProgressing(bool shown)
{
    if (m_progressing == shown)
        return;
    m_progressing = shown;
    emit progressingChanged();
}

void DialogHost::answerYesNo(int id, bool yes)
{
    auto actions = m_pending.take(id);
    const auto &action = yes ? actions.first : actions.second;
    if (action)
        action();
}
