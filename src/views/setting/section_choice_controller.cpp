/*
 * Backs the two settings list dialogs over one section. The base class holds the section type, the
 * rows as id/title maps and the chosen ids, and each subclass fills them in load. setSection and
 * setBloc both call load, which rebuilds the rows, emits rowsChanged and resets the chosen ids.
 * tap and bulk edit the chosen list, and OK goes through accept: Clear History passes the chosen
 * watched items to the state holder, while Hide Categories stores the chosen ids as one
 * comma-joined string.
 */
#include "views/setting/section_choice_controller.h"

#include <QSet>

#include "blocs/content/content_bloc.h"
#include "repositories/storage/storage_keys.h"
#include "repositories/storage/storage_repository.h"
#include "shared/config/service_locator.h"
#include "views/app/my_app.h"

namespace {

QVariantMap row(const QString &id, const QString &title)
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("title"), title}};
}

// Category ids with these values are never listed as rows in Hide Categories.
bool isVirtualCategory(const QString &id)
{
    static const QSet<QString> ids{QStringLiteral("all"), QStringLiteral("recent"),
                                   QStringLiteral("continue-watching"), QStringLiteral("favorites")};
    return ids.contains(id);
}

// One key serves every section, so the stored hidden ids mix all three sections.
const QString kLockedKey = QString::fromLatin1(StorageKeys::lockedChannels);

} // namespace

SectionChoiceController::SectionChoiceController(QObject *parent) : QObject(parent)
{
    // Only the state holder is taken here; there are no rows until a section is set.
    if (MyApp *app = MyApp::instance())
        m_bloc = &app->context().read<ContentBloc>();
}

void SectionChoiceController::setBloc(ContentBloc *bloc)
{
    m_bloc = bloc;
    load();
}

void SectionChoiceController::setSection(const QString &section)
{
    m_type = ContentBloc::contentsTypeFromName(section);
    load();
}

QStringList SectionChoiceController::listedIds() const
{
    QStringList ids;
    for (const QVariant &r : m_rows)
        ids << r.toMap().value(QStringLiteral("id")).toString();
    return ids;
}

bool SectionChoiceController::unselectMode() const
{
    // True only when at least one row is listed and each listed id is chosen; chosen ids of other
    // sections play no part.
    const QStringList ids = listedIds();
    if (ids.isEmpty())
        return false;
    for (const QString &id : ids)
        if (!m_chosen.contains(id))
            return false;
    return true;
}

void SectionChoiceController::setChosen(QStringList ids)
{
    m_chosen = std::move(ids);
    emit chosenChanged();
}

void SectionChoiceController::tap(const QString &id)
{
    QStringList next = m_chosen;
    // removeAll gives the number removed. Zero means the id was not chosen, so it is added, and
    // tapping twice leaves the list as it was.
    if (!next.removeAll(id))
        next << id;
    setChosen(next);
}

void SectionChoiceController::bulk()
{
    // Only this section's rows change: the chosen ids may hold other sections'
    // ones (the hidden categories are one list for all three sections).
    const QStringList listed = listedIds();
    QStringList next = m_chosen;
    // With rows a and b and chosen a and x, not every row is chosen, so b is added, giving a, x,
    // b. A second bulk removes a and b and leaves x.
    if (unselectMode()) {
        for (const QString &id : listed)
            next.removeAll(id);
    } else {
        for (const QString &id : listed)
            if (!next.contains(id))
                next << id;
    }
    setChosen(next);
}

// --- Clear History -----------------------------------------------------------

SettingClearController::SettingClearController(QObject *parent) : SectionChoiceController(parent)
{
}

void SettingClearController::load()
{
    m_rows.clear();
    if (m_bloc) {
        const ContentState &state = m_bloc->state();
        // One generic lambda serves the channel list and the content lists alike; only non-null
        // watched items become rows.
        const auto add = [this](const auto &items) {
            for (const auto &item : items)
                if (item && item->watched)
                    m_rows << row(item->id, item->title);
        };
        switch (m_type) {
        case ContentsType::channel: add(state.channels); break;
        case ContentsType::movie: add(state.movies); break;
        case ContentsType::series: add(state.series); break;
        default: break;
        }
    }
    emit rowsChanged();
    // Runs after rowsChanged, so each load starts with nothing chosen.
    setChosen({});
}

bool SettingClearController::accept()
{
    // With nothing chosen OK gives false and nothing is cleared.
    if (!m_bloc || m_chosen.isEmpty())
        return false;
    m_bloc->clearLocalContent(m_type, m_chosen);
    return true;
}

// --- Hide Categories -----------------------------------------------------------

LockCategoryController::LockCategoryController(QObject *parent) : SectionChoiceController(parent)
{
}

void LockCategoryController::load()
{
    m_rows.clear();
    if (m_bloc) {
        const ContentState &state = m_bloc->state();
        // A type of none gives a null list and therefore no rows.
        const CategoryList *categories = m_type == ContentsType::channel ? &state.channelCategories
                                         : m_type == ContentsType::movie ? &state.movieCategories
                                         : m_type == ContentsType::series ? &state.seriesCategories
                                                                          : nullptr;
        if (categories)
            for (const auto &category : *categories)
                if (category && !isVirtualCategory(category->id))
                    m_rows << row(category->id, category->title);
    }
    emit rowsChanged();
    // Empty entries (an empty list, or a stray ",") hide nothing.
    QStringList hidden = StorageRepository::splitList(getIt<StorageRepository>().getStringData(kLockedKey));
    hidden.removeAll(QString());
    // The chosen list starts as the stored list, other sections' ids included, which tap and bulk
    // then keep.
    setChosen(hidden);
}

bool LockCategoryController::accept()
{
    auto &storage = getIt<StorageRepository>();
    // With no data storage there is nothing to save to, so OK gives false.
    if (!storage.hasDataStorage())
        return false;
    const QString joined = m_chosen.join(QLatin1Char(','));
    // Chosen a and b are joined to "a,b". The value is saved only when it differs from the stored
    // one, and an unchanged list counts as success.
    return storage.getStringData(kLockedKey) == joined || storage.saveStringData(kLockedKey, joined);
}
