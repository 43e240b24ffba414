#pragma once

#include <QHash>
#include <QString>
#include <stdexcept>

// The start-up configuration file ".env": one KEY=value per line, blanks around
// both trimmed, "#" lines and blank lines ignored, a value in single or double
// quotes taken without them.
struct EnvConfig {
    QHash<QString, QString> values;

    static EnvConfig parse(const QString &text);
    // Throws EnvFileError when the file is missing or holds no setting.
    static EnvConfig load(const QString &path);

    // Where the file is looked for: $VANTIRO_ENV_FILE; the user's (or the
    // system's) XDG configuration folder, "vantiro-player-pro/.env"; "assets/.env"
    // next to the program (the build folder); "../share/vantiro-player-pro/.env"
    // from the program (an installation); the XDG data folders; the source tree.
    // `programDir` defaults to the running program's folder.
    static QString locate(const QString &programDir = QString());

    bool contains(const QString &key) const { return values.contains(key); }
    QString value(const QString &key) const { return values.value(key); }

    // IS_DEV "1" picks DEV_BASE_URL, anything else PRODUCT_BASE_URL; absent gives "".
    QString serviceBaseUrl() const;
    // TMDB_KEY, or the text "null" when absent.
    QString tmdbKey() const;
};

class EnvFileError : public std::runtime_error {
public:
    explicit EnvFileError(const QString &message)
        : std::runtime_error(message.toStdString()) {}
};
