#pragma once

#include <QString>
#include <QStringList>

// Named loggers with levels. The root level starts off, so nothing is printed
// until it is lowered (command line "--log-level INFO" or the environment
// variable VANTIRO_LOG_LEVEL). A printed record is one line:
//   [LEVEL] name : yyyy-MM-dd HH:mm:ss.zzz : message
namespace vlog {

enum Level : int {
    ALL = 0,
    FINEST = 300,
    FINER = 400,
    FINE = 500,
    CONFIG = 700,
    INFO = 800,
    WARNING = 900,
    SEVERE = 1000,
    SHOUT = 1200,
    OFF = 2000,
};

class Logger {
public:
    static Logger &get(const QString &name);

    const QString &name() const { return m_name; }
    // A logger without a level of its own follows the root level.
    void setLevel(int level);
    void clearLevel();
    int level() const;
    bool isLoggable(int level) const;

    void log(int level, const QString &message) const;
    void fine(const QString &m) const { log(FINE, m); }
    void info(const QString &m) const { log(INFO, m); }
    void warning(const QString &m) const { log(WARNING, m); }
    void severe(const QString &m) const { log(SEVERE, m); }

private:
    explicit Logger(QString name) : m_name(std::move(name)) {}
    QString m_name;
    int m_level = -1;
};

QString levelName(int level);
// Accepts a level name ("INFO", "fine", ...) or a number; returns -1 when unknown.
int parseLevel(const QString &text);

void setRootLevel(int level);
int rootLevel();

// Root level off, per-logger levels allowed, one listener printing records to
// stderr. Honour VANTIRO_LOG_LEVEL and a "--log-level X" argument when given.
void initRootLogger(const QStringList &arguments = {});

// Diagnostic output (a skipped list entry, a service that cannot be set up, a
// failed lookup): records of the logger "Diagnostics", which prints at level
// WARNING and above even while the root level is off. Any thread may call it.
void diagnostic(const QString &line);

// Records also go to this optional sink (tests capture them through it).
using Sink = void (*)(const QString &line);
void setSink(Sink sink);

} // namespace vlog
