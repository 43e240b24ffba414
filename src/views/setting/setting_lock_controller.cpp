/*
 * Validates the current, new and confirm PIN fields of the change-lock dialog in that order,
 * keeping one validity flag per field and a message. It saves the new code only when every check
 * passes, and each outcome emits checked and shows the message as a toast.
 */
#include "views/setting/setting_lock_controller.h"

#include "repositories/util/util_repository.h"
#include "shared/config/service_locator.h"
#include "shared/navigation/dialog_host.h"

namespace {

// Each message is translated by key, with the given text as the fallback.
QString word(const char *key, const char *fallback)
{
    return UtilRepository::getText(QString::fromLatin1(key), QString::fromUtf8(fallback));
}

} // namespace

SettingLockController::SettingLockController(QObject *parent) : QObject(parent)
{
}

bool SettingLockController::submit(const QString &current, const QString &newPin, const QString &confirm)
{
    auto &util = getIt<UtilRepository>();
    // All flags reset to true on each submit, so only the first failing check marks a field.
    m_currentValid = m_newValid = m_confirmValid = true;
    if (current.isEmpty()) {
        m_currentValid = false;
        m_message = word("current_password_is_required", "Please enter your current password");
    } else if (!util.checkLockCode(current)) {
        m_currentValid = false;
        m_message = word("current_password_does_not_match", "Current password does not match");
    } else if (newPin.isEmpty()) {
        m_newValid = false;
        m_message = word("new_password_is_required", "Please enter a new password");
    } else if (!confirm.isEmpty() && confirm != newPin) {
        m_newValid = m_confirmValid = false;
        m_message = word("password_not_match", "Password does not match");
    } else if (confirm.isEmpty()) {
        m_confirmValid = false;
        m_message = word("password_confirm_is_required", "\"PIN code is required");
    } else if (!util.saveLockCode(newPin)) {
        // Longer than four characters (the fields do not allow it).
        m_newValid = false;
        m_message = word("new_password_is_required", "Please enter a new password");
    } else {
        m_message = word("parent_account_password_changed",
                         "Your parent account password changed successfully");
        // checked is emitted before the toast, with the flags and the message already set.
        emit checked();
        DialogHost::instance().showToast(m_message, 500);
        return true;
    }
    emit checked();
    DialogHost::instance().showToast(m_message, 400, 30);
    return false;
}
