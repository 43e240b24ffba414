/*
 * Reads the ".env" start-up file into a key-to-value map and finds where that file lives. locate
 * picks a path, load reads and checks it, and parse fills the map. The accessors then derive the
 * service address and the TMDB key from the map.
 */
#include "shared/config/env_config.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

EnvConfig EnvConfig::parse(const QString &text)
{
    EnvConfig config;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        // '#' counts only at the start of a trimmed line, so "KEY=a # b" keeps "a # b" as its
        // value.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const int eq = line.indexOf(QLatin1Char('='));
        // -1 means there is no '='; 0 means the line starts with '='. Both lines are skipped.
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        // Only the first '=' splits the line, so "URL=a=b" gives "a=b".
        QString value = line.mid(eq + 1).trimmed();
        // "KEY=\"x\"" gives x. Mismatched quotes, or a value made of one quote character, are kept
        // as they are.
        if (value.size() >= 2
            && ((value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
                || (value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\''))))) {
            value = value.mid(1, value.size() - 2);
        }
        if (!key.isEmpty())
            config.values.insert(key, value);
    }
    return config;
}

EnvConfig EnvConfig::load(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        throw EnvFileError(QStringLiteral("configuration file not found: %1").arg(path));
    if (!file.open(QIODevice::ReadOnly))
        throw EnvFileError(QStringLiteral("configuration file cannot be read: %1").arg(path));
    const QString text = QString::fromUtf8(file.readAll());
    // A file holding only comments passes this check and loads as an empty configuration.
    if (text.trimmed().isEmpty())
        throw EnvFileError(QStringLiteral("configuration file is empty: %1").arg(path));
    return parse(text);
}

QString EnvConfig::locate(const QString &programDir)
{
    const QString fromEnv = qEnvironmentVariable("VANTIRO_ENV_FILE");
    // The variable's path is returned without checking that the file exists.
    if (!fromEnv.isEmpty())
        return fromEnv;
    const QString name = QStringLiteral("vantiro-player-pro/.env");
    const QString user = QStandardPaths::locate(QStandardPaths::GenericConfigLocation, name);
    if (!user.isEmpty())
        return user;
    const QDir dir(programDir.isEmpty() ? QCoreApplication::applicationDirPath() : programDir);
    const QString beside = dir.filePath(QStringLiteral("assets/.env"));
    // Next to the program in the build folder, then where an installation
    // into any prefix puts it, then the system's data folders.
    for (const QString &candidate :
         {beside, QDir::cleanPath(dir.filePath(QStringLiteral("../share/") + name)),
          QStandardPaths::locate(QStandardPaths::GenericDataLocation, name),
          QStringLiteral(VANTIRO_SOURCE_DIR "/assets/.env")}) {
        // QStandardPaths::locate gives an empty string when it finds nothing; such candidates are
        // skipped.
        if (!candidate.isEmpty() && QFileInfo::exists(candidate))
            return candidate;
    }
    // The missing path beside the program is returned, so load reports "not found" with that path.
    return beside;
}

QString EnvConfig::serviceBaseUrl() const
{
    // Only an exact "1" selects development; "true" selects the product address.
    return value(QStringLiteral("IS_DEV")) == QLatin1String("1")
               ? value(QStringLiteral("DEV_BASE_URL"))
               : value(QStringLiteral("PRODUCT_BASE_URL"));
}

QString EnvConfig::tmdbKey() const
{
    // Checking with contains means "TMDB_KEY=" gives "" and not "null".
    return contains(QStringLiteral("TMDB_KEY")) ? value(QStringLiteral("TMDB_KEY"))
                                                : QStringLiteral("null");
}
