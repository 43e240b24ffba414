#pragma once

#include <QObject>
#include <QSet>
#include <QString>

#include "models/category_model.h"

class StorageRepository;

// Whether adult content stays out of the mixed lists (All, Recently Viewed,
// Favorites, Resume to Watch and the search results): while the setting
// "hide-adult-content" is on (the default) and the parental PIN has not been
// given since the program started. A child browsing All then never meets the
// adult titles or their posters; the adult categories themselves still ask
// the PIN when opened.
class AdultLock : public QObject {
    Q_OBJECT
public:
    static AdultLock &instance();

    // True while adult content is left out of the mixed lists.
    bool hides() const;
    // The PIN was given: adult content shows in every list until the program ends.
    void unlock();
    bool unlocked() const { return m_unlocked; }
    // The setting (stored in the core store; absent means on).
    bool settingOn() const;
    void setSettingOn(bool on);

    // Ids of the categories whose titles are adult.
    static QSet<QString> adultCategoryIds(const CategoryList &categories);

    // Tests start each case locked.
    void resetForTests() { m_unlocked = false; emit changed(); }

    static constexpr const char *settingKey = "hide-adult-content";

signals:
    void changed();

private:
    AdultLock() = default;
    StorageRepository *storage() const;
    bool m_unlocked = false;
};
