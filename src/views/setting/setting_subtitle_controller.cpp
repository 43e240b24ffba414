/*
 * Keeps the subtitle dialog's size. The stored text is read once when the object is built, and the
 * size is written back after every one-step change.
 */
#include "views/setting/setting_subtitle_controller.h"

#include <cmath>

#include "repositories/storage/storage_keys.h"
#include "repositories/storage/storage_repository.h"
#include "shared/config/service_locator.h"

namespace {

const QString kSizeKey = QString::fromLatin1(StorageKeys::subtitleSize);

} // namespace

SettingSubtitleController::SettingSubtitleController(QObject *parent)
    : QObject(parent), m_size(startSize(getIt<StorageRepository>().getCoreData(kSizeKey)))
{
}

// Text that is not a number, or that lies outside 10 to 60, gives 20. A valid number is rounded,
// so "19.4" starts at 19 and "61" starts at 20.
double SettingSubtitleController::startSize(const QString &stored)
{
    bool ok = false;
    const double size = stored.trimmed().toDouble(&ok);
    return ok && size >= kMinSize && size <= kMaxSize ? std::round(size) : kDefaultSize;
}

void SettingSubtitleController::step(int delta)
{
    // At a bound the step does nothing: nothing is saved or signalled. The start size is whole and
    // each step is 1, so the size stays whole and is saved as text like "19.0".
    if ((delta > 0 && m_size >= kMaxSize) || (delta < 0 && m_size <= kMinSize))
        return;
    m_size += delta;
    getIt<StorageRepository>().saveCoreData(kSizeKey, QString::number(m_size, 'f', 1));
    emit sizeChanged();
}
