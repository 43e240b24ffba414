#pragma once

#include <QHash>
#include <QObject>
#include <QString>

// Values held for the whole run (besides the service registry). Each change
// is announced, so that whatever shows a value follows it. Written and read
// on the interface thread only: a worker is handed a copy of what it needs
// before it starts.
class AppValues : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString serviceBaseUrl READ serviceBaseUrl WRITE setServiceBaseUrl NOTIFY serviceBaseUrlChanged)
    Q_PROPERTY(QString tmdbKey READ tmdbKey WRITE setTmdbKey NOTIFY tmdbKeyChanged)
    Q_PROPERTY(QString deviceId READ deviceId WRITE setDeviceId NOTIFY deviceIdChanged)
    Q_PROPERTY(QString macAddress READ macAddress WRITE setMacAddress NOTIFY macAddressChanged)
    Q_PROPERTY(QString deviceKey READ deviceKey WRITE setDeviceKey NOTIFY deviceKeyChanged)
    Q_PROPERTY(QString selectedLanguageCode READ selectedLanguageCode WRITE setSelectedLanguageCode
                   NOTIFY selectedLanguageCodeChanged)
public:
    static AppValues &instance();

    QString serviceBaseUrl() const { return m_serviceBaseUrl; }
    void setServiceBaseUrl(const QString &value);
    QString tmdbKey() const { return m_tmdbKey; }
    void setTmdbKey(const QString &value);
    QString deviceId() const { return m_deviceId; }
    void setDeviceId(const QString &value);
    QString macAddress() const { return m_macAddress; }
    void setMacAddress(const QString &value);
    QString deviceKey() const { return m_deviceKey; }
    void setDeviceKey(const QString &value);
    QString selectedLanguageCode() const { return m_selectedLanguageCode; }
    void setSelectedLanguageCode(const QString &value);
    // Word table of the language in use (LanguageStrings data); empty at start.
    const QHash<QString, QString> &words() const { return m_words; }
    void setWords(QHash<QString, QString> words);
    // Every value back to empty (a fresh start, for tests).
    void clear();

signals:
    void serviceBaseUrlChanged();
    void tmdbKeyChanged();
    void deviceIdChanged();
    void macAddressChanged();
    void deviceKeyChanged();
    void selectedLanguageCodeChanged();
    void wordsChanged();

private:
    AppValues() = default;

    QString m_serviceBaseUrl;
    QString m_tmdbKey;
    QString m_deviceId;
    QString m_macAddress;
    QString m_deviceKey;
    QString m_selectedLanguageCode;
    QHash<QString, QString> m_words;
};

// Values of the playlist that is open now; announced like the values above,
// and like them for the interface thread only.
class OpenPlaylistValues : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString serverUrl READ serverUrl WRITE setServerUrl NOTIFY serverUrlChanged)
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY usernameChanged)
    Q_PROPERTY(QString apiBaseUrl READ apiBaseUrl WRITE setApiBaseUrl NOTIFY apiBaseUrlChanged)
    Q_PROPERTY(bool isM3uPlaylist READ isM3uPlaylist WRITE setIsM3uPlaylist NOTIFY isM3uPlaylistChanged)
    Q_PROPERTY(QString liveStreamFormat READ liveStreamFormat WRITE setLiveStreamFormat
                   NOTIFY liveStreamFormatChanged)
public:
    static OpenPlaylistValues &instance();

    QString serverUrl() const { return m_serverUrl; }
    void setServerUrl(const QString &value);
    QString username() const { return m_username; }
    void setUsername(const QString &value);
    // Not a property: nothing shows it.
    QString password() const { return m_password; }
    void setPassword(const QString &value);
    QString apiBaseUrl() const { return m_apiBaseUrl; }
    void setApiBaseUrl(const QString &value);
    bool isM3uPlaylist() const { return m_isM3uPlaylist; }
    void setIsM3uPlaylist(bool value);
    QString liveStreamFormat() const { return m_liveStreamFormat; }
    void setLiveStreamFormat(const QString &value);
    // The address the playlist was added with: what the player keeps for the
    // playlist (its added guides) is filed under it. Not a property.
    QString playlistUrl() const { return m_playlistUrl; }
    void setPlaylistUrl(const QString &value) { m_playlistUrl = value; }
    // Every value back to empty (no playlist open).
    void clear();

signals:
    void serverUrlChanged();
    void usernameChanged();
    void passwordChanged();
    void apiBaseUrlChanged();
    void isM3uPlaylistChanged();
    void liveStreamFormatChanged();

private:
    OpenPlaylistValues() = default;

    QString m_serverUrl;
    QString m_username;
    QString m_password;
    QString m_apiBaseUrl;
    bool m_isM3uPlaylist = false;
    QString m_liveStreamFormat;
    QString m_playlistUrl;
};

inline AppValues &appValues() { return AppValues::instance(); }
inline OpenPlaylistValues &openPlaylist() { return OpenPlaylistValues::instance(); }
