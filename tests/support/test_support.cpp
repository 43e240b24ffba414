/*
 * Runs a program to its end with stdout and stderr merged, and returns its exit code and output.
 */
#include "support/test_support.h"

#include <QProcess>

namespace testsupport {

CommandResult runCommand(const QString &program, const QStringList &args, int timeoutMs,
                         const QProcessEnvironment &env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    CommandResult result;
    // A timeout or crash leaves code at -1, but the output gathered so far is still returned.
    if (process.waitForFinished(timeoutMs) && process.exitStatus() == QProcess::NormalExit)
        result.code = process.exitCode();
    result.output = QString::fromUtf8(process.readAll());
    return result;
}

} // namespace testsupport
