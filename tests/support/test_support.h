#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Helpers shared by the tests.
namespace testsupport {

// Paths baked in at build time.
inline QString devserverPath() { return QStringLiteral(VANTIRO_DEVSERVER_PATH); }
inline QString servicePath() { return QStringLiteral(VANTIRO_SERVICE_PATH); }
inline QString mediaDir() { return QStringLiteral(VANTIRO_MEDIA_DIR); }
inline QString fixturesDir() { return QStringLiteral(VANTIRO_FIXTURES_DIR); }
inline QString corpusDir() { return QStringLiteral(VANTIRO_CORPUS_DIR); }
inline QString binaryDir() { return QStringLiteral(VANTIRO_BINARY_DIR); }

// A command run to its end: exit code (-1 when it crashed or timed out) and
// its standard output and error together.
struct CommandResult {
    int code = -1;
    QString output;
};
CommandResult runCommand(const QString &program, const QStringList &args, int timeoutMs = 240000,
                         const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment());

} // namespace testsupport
