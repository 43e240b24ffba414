/*
 * Backs the QML singleton App: it copies the word table into a QVariantMap, mirrors the expiry,
 * theme background and open playlist from state holders, and wraps window, pointer, clipboard and
 * browser services. Values of appValues and the open-playlist store arrive through their signals,
 * while holder values are pulled by refresh, which runs at construction, on each navigation stack
 * change and on every stateChanged of a holder handed out by bloc. Each read step emits only when
 * its value differs, so repeated refreshes cause no binding updates.
 */
#include "views/app/app_bridge.h"

#include <QClipboard>
#include <QCursor>
#include <QDateTime>
#include <QDesktopServices>
#include <QScreen>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QWindow>
#include <QTimeZone>
#include <QUrl>
#include <QUrlQuery>

#include "shared/navigation/navigator.h"
#include "shared/utils/app_values.h"
#include "views/app/app_blocs.h"
#include "views/app/my_app.h"
#include "views/app/screen_registry.h"

AppBridge &AppBridge::instance()
{
    // Allocated once and never deleted, so the object outlives the QML engine that uses it.
    static AppBridge *bridge = new AppBridge; // lives for the whole run
    return *bridge;
}

AppBridge *AppBridge::create(QQmlEngine *, QJSEngine *)
{
    auto *bridge = &instance();
    // Without CppOwnership the engine would own, and could destroy, the object that instance()
    // keeps handing out.
    QQmlEngine::setObjectOwnership(bridge, QQmlEngine::CppOwnership);
    return bridge;
}

AppBridge::AppBridge()
{
    // The application-wide and open-playlist values announce their changes:
    // screens bound to them follow at once.
    AppValues &values = appValues();
    connect(&values, &AppValues::wordsChanged, this, &AppBridge::readWords);
    connect(&values, &AppValues::macAddressChanged, this, [this] {
        emit valuesChanged();
        emit webSiteUrlChanged(); // the link carries the address
    });
    connect(&values, &AppValues::deviceKeyChanged, this, &AppBridge::valuesChanged);
    connect(&openPlaylist(), &OpenPlaylistValues::isM3uPlaylistChanged, this,
            &AppBridge::isM3uPlaylistChanged);
    // A screen may stand on state holders nobody has watched yet: take their
    // newest values for the screen being built.
    connect(&Navigator::instance(), &Navigator::stackChanged, this, &AppBridge::refresh);
    // Fills the properties before any binding reads them; later changes arrive through the
    // connections above.
    readWords();
    refresh();
}

QString AppBridge::macAddress() const
{
    return appValues().macAddress();
}

QString AppBridge::deviceKey() const
{
    return appValues().deviceKey();
}

bool AppBridge::isM3uPlaylist() const
{
    return openPlaylist().isM3uPlaylist();
}

void AppBridge::setWebSiteUrl(const QString &url)
{
    if (m_webSiteUrl == url)
        return;
    m_webSiteUrl = url;
    emit webSiteUrlChanged();
}

QString AppBridge::webSiteLink() const
{
    const QString mac = macAddress();
    // With no site or no address yet, the plain site is returned; otherwise the address is added
    // as a mac query item.
    if (m_webSiteUrl.isEmpty() || mac.isEmpty())
        return m_webSiteUrl;
    QUrl url(m_webSiteUrl);
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("mac"), mac);
    url.setQuery(query);
    // A bare host would otherwise give host?mac=..., without the slash before the query.
    if (url.path().isEmpty())
        url.setPath(QStringLiteral("/"));
    return url.toString();
}

void AppBridge::setExitOnRequest(bool on)
{
    if (m_exitOnRequest == on)
        return;
    m_exitOnRequest = on;
    emit exitOnRequestChanged();
}

QString AppBridge::formatExpiry(const QString &secondsSinceEpoch)
{
    const QString text = secondsSinceEpoch.trimmed();
    if (text.isEmpty())
        return QStringLiteral("Unlimited");
    bool ok = false;
    const qint64 seconds = text.toLongLong(&ok);
    // Text that is not a whole number is returned as given, trimmed.
    if (!ok)
        return text;
    // Example: 86400 gives 1970-01-02 when the system zone is UTC; a zone west of UTC shows
    // 1970-01-01.
    return QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::systemTimeZone())
        .toString(QStringLiteral("yyyy-MM-dd"));
}

QString AppBridge::getText(const QString &key, const QString &fallback) const
{
    const auto it = appValues().words().constFind(key);
    // The live table is read directly, so a key present with empty text gives that empty text, not
    // the fallback.
    return it == appValues().words().constEnd() ? fallback : *it;
}

QObject *AppBridge::bloc(const QString &name)
{
    MyApp *app = MyApp::instance();
    if (!app)
        return nullptr;
    QObject *holder = app->blocByName(name);
    if (holder) {
        // From here on every state change of this holder refreshes the mirrored values.
        watch(holder);
        // The holder reaches QML as the return of an invokable; CppOwnership keeps the engine from
        // taking it over and deleting it.
        QQmlEngine::setObjectOwnership(holder, QQmlEngine::CppOwnership);
    }
    return holder;
}

void AppBridge::watch(QObject *holder)
{
    // The dynamic property marks the holder, so asking for it again adds no second connection.
    if (holder->property("_appWatched").toBool())
        return;
    holder->setProperty("_appWatched", true);
    // String-based connect because the holder's type is not known here.
    connect(holder, SIGNAL(stateChanged()), this, SLOT(refresh()));
    // Takes the holder's current state at once instead of waiting for its next change.
    refresh();
}

QUrl AppBridge::screenUrl(const QString &name) const
{
    return ScreenRegistry::urlFor(name);
}

void AppBridge::copyToClipboard(const QString &text) const
{
    if (auto *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

void AppBridge::openUrl(const QString &url) const
{
    // fromUserInput also accepts text without a scheme, such as a bare host name.
    QDesktopServices::openUrl(QUrl::fromUserInput(url));
}

void AppBridge::setWindow(QQuickWindow *window)
{
    if (m_window == window)
        return;
    // Drops every connection from the old window, so its visibility changes no longer reach
    // fullScreen.
    if (m_window)
        disconnect(m_window, nullptr, this, nullptr);
    m_window = window;
    if (m_window)
        connect(m_window, &QWindow::visibilityChanged, this, &AppBridge::fullScreenChanged);
    // The new window may already be full screen, so the property is announced anew.
    emit fullScreenChanged();
}

bool AppBridge::fullScreen() const
{
    return m_window && m_window->visibility() == QWindow::FullScreen;
}

void AppBridge::setFullScreen(bool on)
{
    // Returning when the state already matches also keeps m_normalGeometry from being overwritten
    // by the full-screen geometry.
    if (!m_window || fullScreen() == on)
        return;
    if (on) {
        // The window is not resizable by the user; lift the fixed size for the
        // full-screen video and put it back afterwards.
        m_normalGeometry = m_window->geometry();
        // (1 << 24) - 1 is the largest size Qt accepts, so this lifts the maximum.
        m_window->setMaximumSize(QSize((1 << 24) - 1, (1 << 24) - 1));
        // Without a window manager to honour the full-screen state (a kiosk
        // session, a bare X server) the window still has to cover the screen.
        if (QScreen *screen = m_window->screen())
            m_window->setGeometry(screen->geometry());
        m_window->showFullScreen();
    } else {
        // Leaves full screen first, then restores the fixed 1280 x 720 limit and the saved place.
        m_window->showNormal();
        m_window->setMaximumSize(QSize(1280, 720));
        // Without a saved geometry the window falls back to the default size.
        if (m_normalGeometry.isValid())
            m_window->setGeometry(m_normalGeometry);
        else
            m_window->resize(1280, 720);
    }
}

void AppBridge::setPointerHidden(bool hidden)
{
    // Repeated calls are ignored, so each override cursor set here is restored exactly once; Qt
    // keeps override cursors as a stack.
    if (hidden == m_pointerHidden)
        return;
    m_pointerHidden = hidden;
    if (hidden)
        QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
    else
        QGuiApplication::restoreOverrideCursor();
}

void AppBridge::exitApp()
{
    emit exitRequested();
    if (m_exitOnRequest)
        QCoreApplication::exit(0);
}

void AppBridge::readUser()
{
#ifdef VANTIRO_HAS_USER_BLOC
    if (MyApp *app = MyApp::instance())
        if (app->context().isCreated<UserBloc>()) {
            const QString value = app->context().read<UserBloc>().state().expireAt;
            if (value != m_expireAt) {
                m_expireAt = value;
                emit expireAtChanged();
            }
        }
#endif
}

void AppBridge::readTheme()
{
#ifdef VANTIRO_HAS_THEME_BLOC
    if (MyApp *app = MyApp::instance())
        if (app->context().isCreated<ThemeBloc>()) {
            const QString value = app->context().read<ThemeBloc>().state().backgroundImage;
            // An empty background is ignored, so the last one (at first background.png) stays.
            if (!value.isEmpty() && value != m_background) {
                m_background = value;
                emit themeChanged();
            }
        }
#endif
}

void AppBridge::readWords()
{
    QVariantMap words;
    const QHash<QString, QString> &table = appValues().words();
    for (auto it = table.constBegin(); it != table.constEnd(); ++it)
        words.insert(it.key(), it.value());
    // The copy is compared whole, so replacing the table with the same words emits nothing.
    if (words != m_words) {
        m_words = words;
        emit wordsChanged();
    }
}

void AppBridge::refresh()
{
    readUser();
    readTheme();
    readOpenPlaylist();
}

void AppBridge::readOpenPlaylist()
{
    QString id;
    QString name;
#ifdef VANTIRO_HAS_PLAY_LIST_BLOC
    if (MyApp *app = MyApp::instance())
        if (app->context().isCreated<PlayListBloc>()) {
            const PlayListState &state = app->context().read<PlayListBloc>().state();
            // No selection gives an empty id; the name is the title of the last playlist whose id
            // matches, empty when none does.
            id = state.selectedPlaylistId.value_or(QString());
            for (const auto &playlist : state.playlistsOrEmpty())
                if (playlist && playlist->id == id)
                    name = playlist->title;
        }
#endif
    // Unlike the expiry and background, id and name become empty when no playlist holder exists,
    // so the open playlist reads as none.
    if (id != m_playlistId) {
        m_playlistId = id;
        emit openPlaylistIdChanged();
    }
    if (name != m_playlistName) {
        m_playlistName = name;
        emit openPlaylistNameChanged();
    }
}
