/*
 * Keeps the display awake through the org.freedesktop.ScreenSaver service on the session D-Bus.
 * acquire and release count holds: only the first hold calls inhibit and only the last release
 * calls uninhibit. Inhibit is sent asynchronously, and the cookie from the reply is kept for the
 * later UnInhibit. A generation number, raised by every inhibit and uninhibit, tells a reply that
 * is still wanted from one that arrived after the hold was given back. A failure gives one
 * diagnostic line for the whole run.
 */
#include "platform/screen_saver.h"

#include <QGuiApplication>
#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusMessage>
#include <QPointer>

#include "logger_setup.h"

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");

// Only the first failure of the run is reported; later ones stay silent, whatever their cause.
void warnOnce(const char *what)
{
    static bool warned = false;
    if (warned)
        return;
    warned = true;
    vlog::diagnostic(QStringLiteral("Vantiro Player Pro: cannot keep the display awake (%1)")
                         .arg(QString::fromUtf8(what)));
}

class DBusScreenSaverInhibitor final : public ScreenSaverInhibitor {
public:
    // Reads false between the Inhibit call and its reply: only an answered request counts as
    // active.
    bool isActive() const override { return m_cookie != 0; }

protected:
    void inhibit(const QString &reason) override
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            warnOnce("no session bus");
            return;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                           QStringLiteral("Inhibit"));
        call << QGuiApplication::applicationDisplayName() << reason;
        // Asynchronous: the interface thread never waits for the desktop.
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
        // Example: inhibit takes generation 1, and a release raises it to 2 before the reply
        // comes. The reply for 1 then no longer matches, so its cookie is handed straight back
        // instead of being kept.
        const int generation = ++m_generation;
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                         [this, generation](QDBusPendingCallWatcher *w) {
                             // Deleted later because the watcher is still emitting finished when
                             // this runs.
                             w->deleteLater();
                             QDBusPendingReply<uint> reply = *w;
                             if (reply.isError()) {
                                 warnOnce("no screen-saver service on the session bus");
                                 return;
                             }
                             if (generation != m_generation) {
                                 // Given back while the answer was on its way.
                                 sendUninhibit(reply.value());
                                 return;
                             }
                             m_cookie = reply.value();
                         });
    }

    void uninhibit() override
    {
        ++m_generation;
        // With no cookie yet (reply pending or failed), raising the generation is enough: a late
        // reply gives its own cookie back.
        if (m_cookie == 0)
            return;
        sendUninhibit(m_cookie);
        m_cookie = 0;
    }

private:
    // Fire and forget: the reply to UnInhibit is not awaited or checked.
    static void sendUninhibit(uint cookie)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                           QStringLiteral("UnInhibit"));
        call << cookie;
        QDBusConnection::sessionBus().asyncCall(call);
    }

    uint m_cookie = 0;
    int m_generation = 0;
};

} // namespace

ScreenSaverInhibitor &ScreenSaverInhibitor::instance()
{
    // Created on first use and kept for the rest of the run.
    static std::unique_ptr<ScreenSaverInhibitor> inhibitor = createDesktop();
    return *inhibitor;
}

std::unique_ptr<ScreenSaverInhibitor> ScreenSaverInhibitor::createDesktop()
{
    return std::make_unique<DBusScreenSaverInhibitor>();
}

void ScreenSaverInhibitor::acquire()
{
    // Only the change from zero holds to one asks the desktop; nested holds only count.
    if (m_holds++ == 0)
        inhibit(QStringLiteral("Playing video"));
}

void ScreenSaverInhibitor::release()
{
    // An unmatched release is ignored, so the count never goes below zero.
    if (m_holds == 0)
        return;
    if (--m_holds == 0)
        uninhibit();
}
