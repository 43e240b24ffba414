/*
 * Bridges parental control to QML. The hide-adult setting is read, written and notified through
 * the AdultLock singleton, and PIN checks and saves go to UtilRepository. showLockAlert opens a
 * PinCodeWidget alert through DialogHost, passing the caller's action along as a content property.
 */
#include "views/app/parental_bridge.h"

#include "repositories/util/util_repository.h"
#include "shared/config/service_locator.h"
#include "shared/navigation/dialog_host.h"
#include "shared/utils/adult_lock.h"

ParentalBridge::ParentalBridge(UtilRepository &util, QObject *parent)
    : QObject(parent), m_util(util)
{
    connect(&AdultLock::instance(), &AdultLock::changed, this, &ParentalBridge::hideAdultUntilPinChanged);
}

bool ParentalBridge::hideAdultUntilPin() const
{
    return AdultLock::instance().settingOn();
}

void ParentalBridge::setHideAdultUntilPin(bool on)
{
    AdultLock::instance().setSettingOn(on);
}

ParentalBridge *ParentalBridge::create(QQmlEngine *, QJSEngine *)
{
    return new ParentalBridge(getIt<UtilRepository>());
}

bool ParentalBridge::isAdult(const QString &text)
{
    return UtilRepository::isAdult(text);
}

QString ParentalBridge::lockAlertTitle()
{
    // The translated "parent_control" text, with an English fallback, loses its colons and is
    // upper-cased. For example, "Parent control:" becomes "PARENT CONTROL".
    return UtilRepository::getText(QStringLiteral("parent_control"), QStringLiteral("Parent control"))
        .remove(QLatin1Char(':'))
        .toUpper();
}

void ParentalBridge::showLockAlert(const QJSValue &action)
{
    // The action is passed to PinCodeWidget as is, and running it is left to that widget.
    DialogHost::instance().showAlertDialog(QVariantMap{
        {QStringLiteral("contentUrl"), QStringLiteral("PinCodeWidget")},
        {QStringLiteral("contentProps"),
         QVariantMap{{QStringLiteral("action"), QVariant::fromValue(action)}}},
        {QStringLiteral("title"), lockAlertTitle()},
        {QStringLiteral("width"), 400},
        {QStringLiteral("height"), 300},
    });
}

bool ParentalBridge::checkLockCode(const QString &entered)
{
    return m_util.checkLockCode(entered);
}

bool ParentalBridge::saveLockCode(const QString &pin)
{
    return m_util.saveLockCode(pin);
}
