#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The PIN change: checks the three fields in a fixed order and reports the
// first problem (its message in a notice, its fields framed red), or stores
// the new PIN and says so. The current PIN is checked against the stored
// (hashed) one; a new PIN is any text of one to four characters.
class SettingLockController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool currentValid READ currentValid NOTIFY checked)
    Q_PROPERTY(bool newValid READ newValid NOTIFY checked)
    Q_PROPERTY(bool confirmValid READ confirmValid NOTIFY checked)
    Q_PROPERTY(QString message READ message NOTIFY checked)
public:
    explicit SettingLockController(QObject *parent = nullptr);

    bool currentValid() const { return m_currentValid; }
    bool newValid() const { return m_newValid; }
    bool confirmValid() const { return m_confirmValid; }
    QString message() const { return m_message; }

    // OK: true when the new PIN was stored (the dialog then closes).
    Q_INVOKABLE bool submit(const QString &current, const QString &newPin, const QString &confirm);

signals:
    void checked();

private:
    bool m_currentValid = true;
    bool m_newValid = true;
    bool m_confirmValid = true;
    QString m_message;
};
