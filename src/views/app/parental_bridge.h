#pragma once

#include <QJSValue>
#include <QObject>
#include <QQmlEngine>

class UtilRepository;

// Parental control for the screens (QML name `Parental`): the adult-word test
// and the PIN question that guards opening adult content.
class ParentalBridge : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Parental)
    QML_SINGLETON
    // The setting: adult titles stay out of All, Recently Viewed, Favorites and
    // the search until the PIN was given once since the program started.
    Q_PROPERTY(bool hideAdultUntilPin READ hideAdultUntilPin WRITE setHideAdultUntilPin
                   NOTIFY hideAdultUntilPinChanged)
public:
    explicit ParentalBridge(UtilRepository &util, QObject *parent = nullptr);
    static ParentalBridge *create(QQmlEngine *, QJSEngine *);

    // True when the lower-cased text contains "adult", "xxx" or "porn".
    Q_INVOKABLE static bool isAdult(const QString &text);

    // Shows the PIN question; `action` (a JavaScript function) runs once, after
    // the dialog has closed on the right PIN. Cancel runs nothing.
    Q_INVOKABLE void showLockAlert(const QJSValue &action);
    // "PARENT CONTROL" in the language in use (the question's title).
    Q_INVOKABLE static QString lockAlertTitle();

    // For the PIN dialogs: whether `entered` is the PIN (unlimited attempts),
    // and storing a new PIN of one to four characters (false when refused).
    Q_INVOKABLE bool checkLockCode(const QString &entered);
    Q_INVOKABLE bool saveLockCode(const QString &pin);

    bool hideAdultUntilPin() const;
    void setHideAdultUntilPin(bool on);

signals:
    void hideAdultUntilPinChanged();

private:
    UtilRepository &m_util;
};
