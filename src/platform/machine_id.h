#pragma once

#include <QString>

#include <memory>

// The machine's own stable identifier, as the platform writes it.
class MachineIdProvider {
public:
    virtual ~MachineIdProvider() = default;
    // A GUID in braces ("{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"), or "" when
    // the platform has none. Safe to call from any thread.
    virtual QString machineId() const = 0;
};

// Windows: the registry value "MachineId" under
// HKLM\SOFTWARE\Microsoft\SQMClient, as it stands.
// Elsewhere: the systemd/D-Bus machine id (/etc/machine-id, else
// /var/lib/dbus/machine-id), 32 hexadecimal digits, written as an upper-case
// GUID in braces so that both systems give the same form. When the
// environment variable VANTIRO_MACHINE_ID_FILE is set, that file is read
// instead (and nothing else).
class SystemMachineIdProvider : public MachineIdProvider {
public:
    QString machineId() const override;

    // The GUID form of a machine-id file's content: 32 hexadecimal digits,
    // possibly already split by "-" or wrapped in braces, surrounding blanks
    // ignored. "" for anything else.
    static QString guidFromMachineIdText(const QString &text);
};

// For machines without a usable identifier (no machine-id file, a malformed
// one, some containers): a random GUID, made once and kept in `file` (owner
// access only) so that the machine stays one device across starts and even
// when its stores are lost. An existing file holding a GUID is read back.
// When the file cannot be written the GUID still serves this run.
QString keptRandomMachineId(const QString &file);

// The provider the program asks; the system one unless replaced.
MachineIdProvider &machineIdProvider();
// Replaces the provider (nullptr restores the system one).
void setMachineIdProvider(std::shared_ptr<MachineIdProvider> provider);
