#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;
class QWindow;

// One running program per data folder: a second start asks the running one to
// come to the front and ends, instead of opening a second player on the same
// stores. The lock is a file inside the data folder itself, on its canonical
// path, held for the whole run (the system lets it go when the program ends,
// however it ends): any two programs on one folder see each other, whatever
// path, link or environment led them there. A local socket carries the
// request to come forward.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `dataFolder` names the stores this program would use; it is created
    // when missing, so that it can hold the lock.
    explicit SingleInstance(const QString &dataFolder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this program is the one that runs (it then listens for later starts).
    bool isPrimary() const { return m_primary; }
    // From a later start: asks the running program to come forward. False
    // when it could not be reached.
    bool activateRunning();

    // The folder as every program names it: links resolved, no "." or "..".
    static QString canonicalFolder(const QString &dataFolder);

signals:
    // Another start asked this program to come to the front.
    void activationRequested();

private:
    void listen();

    QString m_socket;
    int m_lockFd = -1;
    std::unique_ptr<QLockFile> m_lockFile; // where there is no flock
    QLocalServer *m_server = nullptr;
    bool m_primary = false;
};

// Shows `window` in front of the others and gives it the keyboard, restoring
// it when it was minimised.
void bringToFront(QWindow *window);
