#pragma once

#include <QObject>
#include <QString>

// Short notices from services, which show nothing themselves: whatever shows
// notices to the user (the dialog host) listens here.
class Notices : public QObject {
    Q_OBJECT
public:
    static Notices &instance();

    // A short floating notice; `width` in logical pixels (negative: the default).
    void toast(const QString &text, double width = -1) { emit toastRequested(text, width); }

signals:
    void toastRequested(const QString &text, double width);

private:
    Notices() = default;
};
