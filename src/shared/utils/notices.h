#pragma once

#include <QObject>
#include <QString>

// Short notices from services, which show nothing themselves: whatever shows
// notices to the user (the dialog host) listens here.
class Notices : public QObject {
    Q_OBJECT
public:
    static Notices &instance();

    // How long a notice stays: the ordinary short one, and one the user must
    // be able to read in full (a damaged store set aside); a lasting one can
    // also be clicked away.
    static constexpr int kShortMs = 1000;
    static constexpr int kLastingMs = 6000;

    // A floating notice; `width` in logical pixels (negative: the default).
    void toast(const QString &text, double width = -1, int durationMs = kShortMs)
    {
        emit toastRequested(text, width, durationMs);
    }

signals:
    void toastRequested(const QString &text, double width, int durationMs);

private:
    Notices() = default;
};
