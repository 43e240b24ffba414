/*
 * Keeps one Logger per name in a process-wide map. Each logger may have its own level and
 * otherwise follows the shared root level. A record that passes isLoggable becomes one formatted
 * line, which goes to the optional sink and then to stderr. initRootLogger sets the root level
 * from the environment and then the command line. diagnostic writes through a logger fixed at
 * WARNING, so it prints even while the root level is OFF.
 */
#include "logger_setup.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QStringList>
#include <cstdio>
#include <memory>

namespace vlog {
namespace {
// Starting at OFF means nothing prints until initRootLogger or setRootLevel lowers it.
int g_rootLevel = OFF;
Sink g_sink = nullptr;

// Threads that outlive main() (a store's writer closing late) may still log,
// so neither the lock nor the loggers are ever destroyed.
QBasicMutex g_loggersLock;

QHash<QString, Logger *> &loggers()
{
    // Created on first use inside the function, so it exists whenever the first logger is
    // requested.
    static auto *map = new QHash<QString, Logger *>;
    return *map;
}
} // namespace

Logger &Logger::get(const QString &name)
{
    const QMutexLocker lock(&g_loggersLock);
    auto &map = loggers();
    auto it = map.find(name);
    // A known name returns the same Logger, so a level set on it holds for every later caller.
    if (it == map.end())
        it = map.insert(name, new Logger(name)); // loggers live for the whole run
    return **it;
}

void Logger::setLevel(int level) { m_level = level; }
// -1 marks "no own level"; level() then returns the root level.
void Logger::clearLevel() { m_level = -1; }
int Logger::level() const { return m_level >= 0 ? m_level : g_rootLevel; }
// Example: no own level and root INFO (800); a WARNING record (900) prints, a FINE one (500) does
// not. An effective level of OFF or above prints nothing at all.
bool Logger::isLoggable(int lvl) const { return lvl >= level() && level() < OFF; }

void Logger::log(int lvl, const QString &message) const
{
    if (!isLoggable(lvl))
        return;
    const QString line = QStringLiteral("[%1] %2 : %3 : %4")
                             .arg(levelName(lvl), m_name,
                                  QDateTime::currentDateTime().toString(
                                      QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                                  message);
    // The sink gets the same line, and stderr gets it whether or not a sink is set.
    if (g_sink)
        g_sink(line);
    const QByteArray bytes = line.toUtf8();
    std::fprintf(stderr, "%s\n", bytes.constData());
}

QString levelName(int level)
{
    // The checks run from the highest level down, so a number between two levels takes the lower
    // name: 850 gives INFO.
    if (level >= OFF) return QStringLiteral("OFF");
    if (level >= SHOUT) return QStringLiteral("SHOUT");
    if (level >= SEVERE) return QStringLiteral("SEVERE");
    if (level >= WARNING) return QStringLiteral("WARNING");
    if (level >= INFO) return QStringLiteral("INFO");
    if (level >= CONFIG) return QStringLiteral("CONFIG");
    if (level >= FINE) return QStringLiteral("FINE");
    if (level >= FINER) return QStringLiteral("FINER");
    if (level >= FINEST) return QStringLiteral("FINEST");
    return QStringLiteral("ALL");
}

int parseLevel(const QString &text)
{
    static const QHash<QString, int> names{
        {"ALL", ALL},     {"FINEST", FINEST},   {"FINER", FINER},   {"FINE", FINE},
        {"CONFIG", CONFIG}, {"INFO", INFO},     {"WARNING", WARNING}, {"SEVERE", SEVERE},
        {"SHOUT", SHOUT}, {"OFF", OFF},
    };
    // Trimmed and upper-cased, so " fine " matches FINE.
    const QString key = text.trimmed().toUpper();
    if (names.contains(key))
        return names.value(key);
    bool ok = false;
    const int n = key.toInt(&ok);
    // A non-negative number is taken as it is, e.g. "850"; anything else, including negatives,
    // gives -1.
    return ok && n >= 0 ? n : -1;
}

void diagnostic(const QString &line)
{
    // Set up once, on the first call. Its own WARNING level overrides the root level.
    static const Logger &diagnostics = [] () -> const Logger & {
        Logger &logger = Logger::get(QStringLiteral("Diagnostics"));
        logger.setLevel(WARNING);
        return logger;
    }();
    diagnostics.warning(line);
}

void setRootLevel(int level) { g_rootLevel = level; }
int rootLevel() { return g_rootLevel; }
void setSink(Sink sink) { g_sink = sink; }

void initRootLogger(const QStringList &arguments)
{
    g_rootLevel = OFF;
    // A "--log-level" value replaces the environment's even when it is unknown. Example:
    // environment INFO with "--log-level xyz" leaves the root level OFF.
    int wanted = parseLevel(qEnvironmentVariable("VANTIRO_LOG_LEVEL"));
    const int at = arguments.indexOf(QStringLiteral("--log-level"));
    // A "--log-level" given as the last argument, with no value after it, is ignored.
    if (at >= 0 && at + 1 < arguments.size())
        wanted = parseLevel(arguments.at(at + 1));
    if (wanted >= 0)
        g_rootLevel = wanted;
}

} // namespace vlog
