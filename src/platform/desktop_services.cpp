/*
 * Routes the program's two desktop actions, opening a web address and copying text, through
 * services that can be replaced for the whole process. Each service sits in a function-local
 * shared pointer that starts as the system implementation; a setter swaps it, and a null argument
 * puts the system one back. DesktopActions passes each QML call to whichever service is current at
 * that moment.
 */
#include "platform/desktop_services.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>

#include "logger_setup.h"

namespace {

std::shared_ptr<UrlOpener> &currentOpener()
{
    static std::shared_ptr<UrlOpener> opener = std::make_shared<SystemUrlOpener>();
    return opener;
}

std::shared_ptr<ClipboardWriter> &currentClipboard()
{
    static std::shared_ptr<ClipboardWriter> writer = std::make_shared<SystemClipboardWriter>();
    return writer;
}

} // namespace

bool SystemUrlOpener::isWebAddress(const QUrl &url)
{
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool SystemUrlOpener::openUrl(const QUrl &url)
{
    if (!isWebAddress(url)) {
        // The address itself may carry credentials: log only that it was refused.
        vlog::Logger::get(QStringLiteral("DesktopServices"))
            .warning(QStringLiteral("refused to open a non-web address (scheme \"%1\")")
                         .arg(url.scheme()));
        return false;
    }
    return QDesktopServices::openUrl(url);
}

bool SystemClipboardWriter::setText(const QString &text)
{
    // Under a plain QCoreApplication, such as a console run, there is no clipboard to ask for.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->setText(text);
    return true;
}

UrlOpener &urlOpener()
{
    return *currentOpener();
}

void setUrlOpener(std::shared_ptr<UrlOpener> opener)
{
    currentOpener() = opener ? std::move(opener) : std::make_shared<SystemUrlOpener>();
}

ClipboardWriter &clipboardWriter()
{
    return *currentClipboard();
}

void setClipboardWriter(std::shared_ptr<ClipboardWriter> writer)
{
    currentClipboard() = writer ? std::move(writer) : std::make_shared<SystemClipboardWriter>();
}

bool DesktopActions::openUrl(const QString &address)
{
    // StrictMode leaves an address with invalid characters invalid instead of repairing it, so the
    // opener refuses it.
    return urlOpener().openUrl(QUrl(address, QUrl::StrictMode));
}

bool DesktopActions::copyText(const QString &text)
{
    return clipboardWriter().setText(text);
}
