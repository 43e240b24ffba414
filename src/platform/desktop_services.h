#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

// Opens web addresses in the user's default browser.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // False when the address was refused or the desktop could not open it.
    virtual bool openUrl(const QUrl &url) = 0;
};

// Desktop implementation over QDesktopServices. Only absolute http and https
// addresses are handed on: the addresses the program opens (trailers, the
// playlist management site) are web pages, and another scheme (file:, a
// custom handler) taken from outside data must never start a program.
class SystemUrlOpener : public UrlOpener {
public:
    bool openUrl(const QUrl &url) override;
    static bool isWebAddress(const QUrl &url);
};

// Puts text on the system clipboard.
class ClipboardWriter {
public:
    virtual ~ClipboardWriter() = default;
    // False when there is no clipboard (no QGuiApplication).
    virtual bool setText(const QString &text) = 0;
};

class SystemClipboardWriter : public ClipboardWriter {
public:
    bool setText(const QString &text) override;
};

// The services the program uses; the system ones unless replaced (nullptr
// restores them).
UrlOpener &urlOpener();
void setUrlOpener(std::shared_ptr<UrlOpener> opener);
ClipboardWriter &clipboardWriter();
void setClipboardWriter(std::shared_ptr<ClipboardWriter> writer);

// The same two actions for QML.
class DesktopActions : public QObject {
    Q_OBJECT
public:
    explicit DesktopActions(QObject *parent = nullptr) : QObject(parent) {}
    Q_INVOKABLE bool openUrl(const QString &address);
    Q_INVOKABLE bool copyText(const QString &text);
};
