/*
 * Finds a stable machine identifier and brings it to an upper-case GUID in braces. On Windows the
 * registry value is returned as read. Elsewhere the candidate files are tried in order, and the
 * first one whose content parses as 32 hex digits wins. keptRandomMachineId serves machines
 * without such an identifier by keeping a generated GUID in a file.
 */
#include "platform/machine_id.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>
#include <QUuid>

#ifdef Q_OS_WIN
#include <QSettings>
#endif

namespace {

std::shared_ptr<MachineIdProvider> &currentProvider()
{
    static std::shared_ptr<MachineIdProvider> provider =
        std::make_shared<SystemMachineIdProvider>();
    return provider;
}

QString readSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A machine-id file is 33 bytes; never slurp whatever else a path may name.
    return QString::fromLatin1(file.read(256));
}

} // namespace

QString SystemMachineIdProvider::guidFromMachineIdText(const QString &text)
{
    // Example: "0123456789abcdef0123456789abcdef\n" trims to 32 digits, which are upper-cased and
    // split 8-4-4-4-12 into "{01234567-89AB-CDEF-0123-456789ABCDEF}". After the dashes are
    // removed, 31 or 33 digits give "".
    QString digits = text.trimmed();
    if (digits.startsWith(QLatin1Char('{')) && digits.endsWith(QLatin1Char('}')))
        digits = digits.mid(1, digits.size() - 2);
    digits.remove(QLatin1Char('-'));
    static const QRegularExpression hex32(QStringLiteral("^[0-9A-Fa-f]{32}$"));
    if (!hex32.match(digits).hasMatch())
        return {};
    digits = digits.toUpper();
    return QStringLiteral("{%1-%2-%3-%4-%5}")
        .arg(digits.mid(0, 8), digits.mid(8, 4), digits.mid(12, 4), digits.mid(16, 4),
             digits.mid(20, 12));
}

QString SystemMachineIdProvider::machineId() const
{
#ifdef Q_OS_WIN
    const QSettings registry(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\SQMClient"),
                             QSettings::NativeFormat);
    return registry.value(QStringLiteral("MachineId")).toString();
#else
    // A set variable replaces both default paths, so a bad file there gives "" with no fallback.
    const QString overridden = qEnvironmentVariable("VANTIRO_MACHINE_ID_FILE");
    const QStringList candidates =
        overridden.isEmpty() ? QStringList{QStringLiteral("/etc/machine-id"),
                                           QStringLiteral("/var/lib/dbus/machine-id")}
                             : QStringList{overridden};
    for (const QString &path : candidates) {
        const QString guid = guidFromMachineIdText(readSmallFile(path));
        if (!guid.isEmpty())
            return guid;
    }
    return {};
#endif
}

QString keptRandomMachineId(const QString &file)
{
    const QString kept = SystemMachineIdProvider::guidFromMachineIdText(readSmallFile(file));
    if (!kept.isEmpty())
        return kept;
    const QString made = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    QDir().mkpath(QFileInfo(file).absolutePath());
    QSaveFile out(file);
    // QSaveFile replaces the file only on commit, so a failed write leaves any old file as it was;
    // failures are not reported, and the GUID is still returned.
    if (out.open(QIODevice::WriteOnly)) {
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        out.write(made.toLatin1() + '\n');
        out.commit();
    }
    return made;
}

MachineIdProvider &machineIdProvider()
{
    return *currentProvider();
}

void setMachineIdProvider(std::shared_ptr<MachineIdProvider> provider)
{
    currentProvider() = provider ? std::move(provider) : std::make_shared<SystemMachineIdProvider>();
}
