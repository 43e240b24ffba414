#pragma once

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The settings menu: its sixteen entries and what each opens (a dialog in the
// standard frame, or the playlist screen). SettingScreen.qml lays the entries
// out and calls onClick; the dialogs are the Setting*Widget / LockCategoryList
// files beside it, each over its own controller.
class SettingScreenController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // [{title, icon}] in menu order; titles in the language in use.
    Q_PROPERTY(QVariantList entries READ entries NOTIFY entriesChanged)
public:
    explicit SettingScreenController(QObject *parent = nullptr);

    QVariantList entries() const;

    // Activates the entry at `position` (0 to 14).
    Q_INVOKABLE void onClick(int position);
    // Whether the entry asks the parental PIN before its dialog opens: hiding
    // categories and clearing the history would otherwise let anyone un-hide
    // adult categories or wipe what was watched.
    Q_INVOKABLE static bool asksPin(int position);
    // The frame options of the dialog an entry opens (empty for Change
    // Playlist, which opens a screen): what DialogHost::showAlertDialog takes.
    Q_INVOKABLE static QVariantMap dialogOptions(int position);

    static constexpr int kEntryCount = 16;

signals:
    void entriesChanged();
};
