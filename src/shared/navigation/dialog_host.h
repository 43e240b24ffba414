#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

// Notices, dialogs and the busy indicator. C++ services call it; the window's
// QML overlay (DialogHost component) listens to its signals and answers back.
class DialogHost : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool progressing READ progressing NOTIFY progressingChanged)
public:
    static DialogHost &instance();
    explicit DialogHost(QObject *parent = nullptr) : QObject(parent) {}

    // A short floating notice; width and bottom offset in logical pixels
    // (negative means the default placement).
    Q_INVOKABLE void showToast(const QString &text, double width = -1, double bottom = -1);
    Q_INVOKABLE void showAlertDialog(const QString &title, const QString &message);
    // Yes runs onYes after the dialog has closed; No (or Escape) only closes it.
    void showYesNoAlertDialog(const QString &title, const QString &message,
                              std::function<void()> onYes, std::function<void()> onNo = {});
    Q_INVOKABLE void showProgressing(bool shown);
    bool progressing() const { return m_progressing; }

    // Called by the QML overlay when a yes/no dialog `id` closes.
    Q_INVOKABLE void answerYesNo(int id, bool yes);

signals:
    void toastRequested(const QString &text, double width, double bottom);
    void alertRequested(const QString &title, const QString &message);
    void yesNoRequested(int id, const QString &title, const QString &message);
    void progressingChanged();

private:
    bool m_progressing = false;
    int m_nextId = 1;
    QHash<int, std::pair<std::function<void()>, std::function<void()>>> m_pending;
};
