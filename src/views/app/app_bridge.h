#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantMap>

#include <QQuickWindow>

// What QML screens need from the program core, as one singleton `App`:
// the word table, the device's address and key, the provider account's expiry,
// the theme's background, the state holders by name, and a few desktop services.
class AppBridge : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(App)
    QML_SINGLETON
    Q_PROPERTY(QVariantMap words READ words NOTIFY wordsChanged)
    Q_PROPERTY(QString macAddress READ macAddress NOTIFY valuesChanged)
    Q_PROPERTY(QString deviceKey READ deviceKey NOTIFY valuesChanged)
    Q_PROPERTY(QString expireAt READ expireAt NOTIFY expireAtChanged)
    Q_PROPERTY(QString expiryText READ expiryText NOTIFY expireAtChanged)
    // The playlist that is open now (empty id and name when none is).
    Q_PROPERTY(bool isM3uPlaylist READ isM3uPlaylist NOTIFY isM3uPlaylistChanged)
    Q_PROPERTY(QString openPlaylistId READ openPlaylistId NOTIFY openPlaylistIdChanged)
    Q_PROPERTY(QString openPlaylistName READ openPlaylistName NOTIFY openPlaylistNameChanged)
    Q_PROPERTY(QString backgroundImage READ backgroundImage NOTIFY themeChanged)
    Q_PROPERTY(QString webSiteUrl READ webSiteUrl WRITE setWebSiteUrl NOTIFY webSiteUrlChanged)
    // The web site address that opens the device's sign-in with its MAC
    // address filled in ("...?mac=02:AB:..."); the plain address until the
    // device service has given one. The QR code and the link open it.
    Q_PROPERTY(QString webSiteLink READ webSiteLink NOTIFY webSiteUrlChanged)
    Q_PROPERTY(bool fullScreen READ fullScreen NOTIFY fullScreenChanged)
    Q_PROPERTY(bool exitOnRequest READ exitOnRequest WRITE setExitOnRequest NOTIFY exitOnRequestChanged)
    // Screens built by interface tests skip their start-up work (the splash
    // screen's device-service call).
    Q_PROPERTY(bool testMode READ testMode WRITE setTestMode NOTIFY testModeChanged)
public:
    static AppBridge &instance();
    static AppBridge *create(QQmlEngine *, QJSEngine *);

    QVariantMap words() const { return m_words; }
    QString macAddress() const;
    QString deviceKey() const;
    QString expireAt() const { return m_expireAt; }
    QString expiryText() const { return formatExpiry(m_expireAt); }
    QString backgroundImage() const { return m_background; }
    bool isM3uPlaylist() const;
    QString openPlaylistId() const { return m_playlistId; }
    QString openPlaylistName() const { return m_playlistName; }
    QString webSiteUrl() const { return m_webSiteUrl; }
    void setWebSiteUrl(const QString &url);
    QString webSiteLink() const;
    bool fullScreen() const;
    bool exitOnRequest() const { return m_exitOnRequest; }
    void setExitOnRequest(bool on);
    bool testMode() const { return m_testMode; }
    void setTestMode(bool on)
    {
        if (m_testMode != on) {
            m_testMode = on;
            emit testModeChanged();
        }
    }

    // "Unlimited" for an empty value; otherwise the value (whole seconds since
    // 1970 UTC) as a local date "yyyy-MM-dd". A value that is not a number is
    // shown as it came.
    Q_INVOKABLE static QString formatExpiry(const QString &secondsSinceEpoch);

    // The word table's text for `key`, else `fallback` (for C++ and one-off QML
    // use; bindings should use Ui.getText, which follows language switches).
    Q_INVOKABLE QString getText(const QString &key, const QString &fallback) const;

    // A state holder by class name ("UserBloc"), created on first use; null when
    // this build has no such holder. Its `revision` changes with every state.
    Q_INVOKABLE QObject *bloc(const QString &name);

    // The QML file of a screen name (see ScreenRegistry); empty when unknown.
    Q_INVOKABLE QUrl screenUrl(const QString &name) const;

    Q_INVOKABLE void copyToClipboard(const QString &text) const;
    // Opens an address in the default browser; a failure is ignored.
    Q_INVOKABLE void openUrl(const QString &url) const;
    // Switches the window between full screen and its normal 1280 x 720 size.
    Q_INVOKABLE void setFullScreen(bool on);
    // Hides the pointer over the whole program (a full-screen player whose
    // controls went away) or shows it again; at once, without a pointer move.
    Q_INVOKABLE void setPointerHidden(bool hidden);
    bool pointerHidden() const { return m_pointerHidden; }
    // Ends the program with status 0 (or only signals it, see exitOnRequest).
    Q_INVOKABLE void exitApp();

    Q_INVOKABLE void setWindow(QQuickWindow *window);

public slots:
    // Re-reads what the state holders give (the expiry, the background, the
    // open playlist's id and name); the word table, address, key and playlist
    // kind follow their values by themselves.
    void refresh();

signals:
    void wordsChanged();
    void valuesChanged();
    void expireAtChanged();
    void themeChanged();
    void webSiteUrlChanged();
    void fullScreenChanged();
    void exitOnRequestChanged();
    void exitRequested();
    void testModeChanged();
    void isM3uPlaylistChanged();
    void openPlaylistIdChanged();
    void openPlaylistNameChanged();

private:
    AppBridge();
    void watch(QObject *bloc);
    void readWords();
    void readUser();
    void readTheme();
    void readOpenPlaylist();

    QVariantMap m_words;
    QString m_expireAt;
    QString m_background = QStringLiteral("background.png");
    QString m_webSiteUrl;
    QString m_playlistId;
    QString m_playlistName;
    bool m_exitOnRequest = true;
    bool m_testMode = false;
    bool m_pointerHidden = false;
    QRect m_normalGeometry; // where the window was before full screen
    QPointer<QQuickWindow> m_window;
};
