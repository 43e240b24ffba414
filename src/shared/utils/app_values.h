#pragma once

#include <QHash>
#include <QString>

// Values held for the whole run (besides the service registry).
struct AppValues {
    QString serviceBaseUrl;
    QString tmdbKey;
    QString deviceId;
    QString macAddress;
    QString deviceKey;
    QString selectedLanguageCode;
    // Word table of the language in use (LanguageStrings data); empty at start.
    QHash<QString, QString> words;

    static AppValues &instance();
};

// Values of the playlist that is open now.
struct OpenPlaylistValues {
    QString serverUrl;
    QString username;
    QString password;
    QString apiBaseUrl;
    bool isM3uPlaylist = false;
    QString liveStreamFormat;

    static OpenPlaylistValues &instance();
};

inline AppValues &appValues() { return AppValues::instance(); }
inline OpenPlaylistValues &openPlaylist() { return OpenPlaylistValues::instance(); }
