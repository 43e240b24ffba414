#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QWindow;

// One running program per data folder: a second start asks the running one to
// come to the front and ends, instead of opening a second player on the same
// stores. A lock file in the user's runtime folder says who runs (a lock left
// by a crashed program is taken over); a local socket beside it carries the
// request to come forward.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `dataFolder` names the stores this program would use.
    explicit SingleInstance(const QString &dataFolder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this program is the one that runs (it then listens for later starts).
    bool isPrimary() const { return m_primary; }
    // From a later start: asks the running program to come forward. False
    // when it could not be reached.
    bool activateRunning();

    // The lock and socket names used for `dataFolder` (without the folder).
    static QString keyFor(const QString &dataFolder);

signals:
    // Another start asked this program to come to the front.
    void activationRequested();

private:
    QString m_base;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    bool m_primary = false;
};

// Shows `window` in front of the others and gives it the keyboard, restoring
// it when it was minimised.
void bringToFront(QWindow *window);
