/*
 * Runs the live section's choices: category and channel selection, the preview's short guide, Skip
 * and number jumps, favourites and the PIN rule for adult content. Every change from the content
 * bloc, the adult lock, the hidden list or a layout or sort input goes through rebuild(), which
 * recomputes both models from the bloc's state and resolves the selected category by id. Choices
 * made here are written back with the bloc's selectChannel, so its state and
 * m_categoryId/m_channelId stay in step. Selecting a channel empties the guide and starts an
 * asynchronous fetch, whose answer is stored on the channel's record. A one-minute timer and the
 * M3U guide's loaded signal refresh each row's current programme.
 */
#include "views/channels/channels_screen_controller.h"

#include <algorithm>

#include "blocs/bloc_context.h"
#include "blocs/content/content_bloc.h"
#include "player/mpv_player.h"
#include "repositories/content/m3u/m3u_guide.h"
#include "repositories/storage/storage_repository.h"
#include "shared/navigation/dialog_host.h"
#include "repositories/util/util_repository.h"
#include "shared/config/service_locator.h"
#include "shared/utils/adult_lock.h"
#include "views/app/my_app.h"
#include "views/contents/content_screen_controller.h"

ChannelsScreenController::ChannelsScreenController(QObject *parent) : QObject(parent)
{
    // Category rows take their counts from the channel model's section index, so counts must be
    // refreshed after the channel source changes.
    m_categories.setCounts(&m_channels.sectionIndex());
    // The default guide source; setGuideFetcher replaces it.
    m_fetchGuide = [](QString channelId) { return getIt<ContentRepository>().getPrograms(channelId); };
    // Channel rows name the programme on now: from the list's own guide for an
    // M3U playlist, else from the programmes fetched for the channel so far.
    M3uGuide &m3uGuide = getIt<ContentRepository>().m3uGuide();
    // When the M3U guide has the channel and a current programme, its title is used; otherwise the
    // channel's stored programmes are searched at the present time in seconds.
    m_channels.setNowPlayingSource([&m3uGuide](const ChannelModel &c) {
        const QDateTime now = QDateTime::currentDateTime();
        if (m3uGuide.isLoaded()) {
            const ProgramGuide guide = m3uGuide.programsOf(c.id, now);
            if (guide.found && guide.currentProgram)
                return guide.currentProgram->title;
        }
        return c.programs ? SectionChannelModel::currentTitle(*c.programs, now.toSecsSinceEpoch()) : QString();
    });
    connect(&m3uGuide, &M3uGuide::loaded, this, [this] { m_channels.refreshNowPlaying(); });
    connect(&AdultLock::instance(), &AdultLock::changed, this, &ChannelsScreenController::rebuild);
    // Every minute the rows' current programme is recomputed, because titles go out of date as
    // programmes end.
    m_nowPlayingTick.setInterval(60 * 1000);
    connect(&m_nowPlayingTick, &QTimer::timeout, this, [this] { m_channels.refreshNowPlaying(); });
    m_nowPlayingTick.start();
    if (MyApp *app = MyApp::instance())
        connectBloc(&app->context().read<ContentBloc>());
}

ChannelsScreenController::~ChannelsScreenController()
{
    // The engine exists only if something read the property, and it is released when the
    // controller goes.
    if (m_engine)
        m_engine->release();
}

MpvPlayer *ChannelsScreenController::engine()
{
    // Created on the first read of the property, as a child of this controller.
    if (!m_engine)
        m_engine = new MpvPlayer(this);
    return m_engine;
}

QStringList ChannelsScreenController::orderLabels()
{
    // Picks three of the content screen's labels by the Order enum's values, in the same order as
    // sortTypes: default, a-z, z-a.
    const QStringList all = ContentScreenController::orderLabels();
    return {all.at(int(SectionIndex::Order::Number)), all.at(int(SectionIndex::Order::AZ)),
            all.at(int(SectionIndex::Order::ZA))};
}

QStringList ChannelsScreenController::sortTypes()
{
    return {QStringLiteral("default"), QStringLiteral("a-z"), QStringLiteral("z-a")};
}

void ChannelsScreenController::setBloc(ContentBloc *bloc)
{
    connectBloc(bloc);
}

void ChannelsScreenController::connectBloc(ContentBloc *bloc)
{
    // All of the old bloc's connections are removed first, so neither rebuild nor onMarked fires
    // twice.
    if (m_bloc)
        disconnect(m_bloc, nullptr, this, nullptr);
    m_bloc = bloc;
    if (m_bloc) {
        connect(m_bloc, &BlocBase::stateChanged, this, &ChannelsScreenController::rebuild);
        connect(m_bloc, &ContentBloc::marked, this,
                [this](ContentsType type, const QString &id) { onMarked(int(type), id); });
    }
    // reloadHidden also runs rebuild, so the models reflect the new bloc at once.
    reloadHidden();
}

void ChannelsScreenController::reloadHidden()
{
    QStringList hidden = getIt<StorageRepository>().getLockedCategories(ContentsType::channel);
    // Empty ids from storage are dropped, so they never hide a category.
    hidden.removeAll(QString());
    m_hidden = hidden;
    rebuild();
}

// --- inputs -----------------------------------------------------------------

void ChannelsScreenController::setGridLayout(bool on)
{
    if (on == m_grid)
        return;
    m_grid = on;
    emit gridLayoutChanged();
    rebuild();
}

void ChannelsScreenController::setCategoryOpened(bool on)
{
    if (on == m_opened)
        return;
    m_opened = on;
    emit categoryOpenedChanged();
    rebuild();
}

void ChannelsScreenController::setSortType(const QString &type)
{
    // An unknown type is stored as "default", and only a real change triggers a rebuild.
    const QString known = sortTypes().contains(type) ? type : QStringLiteral("default");
    if (known == m_sortType)
        return;
    m_sortType = known;
    emit sortTypeChanged();
    rebuild();
}

SectionIndex::Order ChannelsScreenController::order() const
{
    if (m_sortType == QLatin1String("a-z"))
        return SectionIndex::Order::AZ;
    if (m_sortType == QLatin1String("z-a"))
        return SectionIndex::Order::ZA;
    return SectionIndex::Order::Number; // the provider's order
}

void ChannelsScreenController::setFullView(bool on)
{
    if (on == m_fullView)
        return;
    m_fullView = on;
    emit fullViewChanged();
}

void ChannelsScreenController::setPlayingAllowed(bool on)
{
    if (on == m_playingAllowed)
        return;
    m_playingAllowed = on;
    emit playingAllowedChanged();
}

void ChannelsScreenController::setStatus(Status status)
{
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged();
}

QString ChannelsScreenController::channelTitle() const
{
    const ChannelPtr c = m_channels.find(m_channelId);
    return c ? c->title : QString();
}

bool ChannelsScreenController::channelLiked() const
{
    const ChannelPtr c = m_channels.find(m_channelId);
    return c && c->liked;
}

// --- building ---------------------------------------------------------------

namespace {

// The live categories in the order the channel sort setting asks for: by name
// (accents and case ignored) after the virtual ones, or as the list gave them.
CategoryList orderedCategories(const CategoryList &all, SectionIndex::Order order)
{
    // Number order returns the list as given. For A-Z and Z-A, virtual categories stay first in
    // their given order, named ones are sorted by folded title, and null entries are dropped.
    if (order != SectionIndex::Order::AZ && order != SectionIndex::Order::ZA)
        return all;
    CategoryList virtuals;
    std::vector<std::pair<QByteArray, CategoryPtr>> named;
    for (const CategoryPtr &c : all) {
        if (c && SectionIndex::isVirtual(c->id))
            virtuals.append(c);
        else if (c)
            named.emplace_back(SectionIndex::fold(c->title), c);
    }
    const bool descending = order == SectionIndex::Order::ZA;
    // Z-A swaps the operands instead of reversing the result, so with stable_sort equal titles
    // still keep their list order.
    std::stable_sort(named.begin(), named.end(), [descending](const auto &a, const auto &b) {
        return descending ? b.first < a.first : a.first < b.first;
    });
    CategoryList ordered = virtuals;
    for (const auto &entry : named)
        ordered.append(entry.second);
    return ordered;
}

} // namespace

void ChannelsScreenController::rebuild()
{
    // Without a bloc there is nothing to show.
    if (!m_bloc) {
        setStatus(Status::NoContent);
        return;
    }
    const ContentState &s = m_bloc->state();
    // While the state is loading, the models keep what they had.
    if (s.status == ContentProcessStatus::LOADING) {
        setStatus(Status::Loading);
        return;
    }
    // In the grid with no category open, the search filters categories; otherwise it filters
    // channels, as searchChannels below decides.
    const bool tiles = m_grid && !m_opened;
    const QString titleFilter = tiles ? s.searchTitle : QString();
    const CategoryList &all = s.channelCategories;
    const QByteArray foldedFilter = SectionIndex::fold(titleFilter);
    // True when any non-null category title contains the folded filter, and an empty filter
    // matches every one; with none left, the category list is emptied and the status becomes
    // NoContent.
    const bool anyLeft = std::any_of(all.cbegin(), all.cend(), [&](const CategoryPtr &c) {
        return c && (foldedFilter.isEmpty() || SectionIndex::fold(c->title).contains(foldedFilter));
    });
    m_channels.setAdultFilter(AdultLock::adultCategoryIds(all), AdultLock::instance().hides());
    // Counts are refreshed only when setSource reports true.
    if (m_channels.setSource(s.channels))
        m_categories.refreshCounts();
    m_categories.setCategories(anyLeft ? orderedCategories(all, order()) : CategoryList(), m_hidden,
                               titleFilter);

    // A choice made elsewhere (another screen, or this one before it was
    // rebuilt) is taken over once; afterwards the id decides.
    if (s.selectedChannelCategoryId != m_seenCategoryId
        || s.selectedChannelCategoryIndex != m_seenCategoryIndex) {
        // Both values are remembered, so the same outside choice is not taken over again on later
        // rebuilds.
        m_seenCategoryId = s.selectedChannelCategoryId;
        m_seenCategoryIndex = s.selectedChannelCategoryIndex;
        m_categoryId = s.selectedChannelCategoryId;
        // Only a position was sent: it counts in the content state's list.
        if (m_categoryId.isEmpty() && s.selectedChannelCategoryIndex >= 0
            && s.selectedChannelCategoryIndex < all.size() && all.at(s.selectedChannelCategoryIndex))
            m_categoryId = all.at(s.selectedChannelCategoryIndex)->id;
    }
    // A negative row means the id is empty, hidden, filtered out or unknown; with one row the
    // first is taken, and with no rows at() gives null and the id is cleared.
    if (m_categories.rowOf(m_categoryId) < 0) {
        // None chosen, or hidden since: ALL (the second row) on a first visit.
        const int shown = m_categories.rowCount();
        const CategoryPtr c = m_categories.at(shown >= 2 ? 1 : 0);
        m_categoryId = c ? c->id : QString();
    }
    // A PIN unlock lasts only while its category stays selected.
    if (m_unlockedCategoryId != m_categoryId)
        m_unlockedCategoryId.clear();

    const bool searchChannels = !m_grid || m_opened;
    // The channel model lists the category's channels, filtered by the search where it applies, in
    // the chosen order.
    m_channels.setQuery(m_categoryId.isEmpty() ? QString() : m_categoryId,
                        searchChannels ? s.searchTitle : QString(), order());

    // Runs once, on the first rebuild that has channels: the state's channel id is tried first,
    // its index only when no id was given, and row 0 otherwise.
    if (m_firstSelectionPending && m_channels.rowCount() > 0) {
        m_firstSelectionPending = false;
        int row = s.selectedChannelId.isEmpty() ? -1 : m_channels.rowOf(s.selectedChannelId);
        if (row < 0 && s.selectedChannelId.isEmpty() && s.selectedChannelIndex >= 0
            && s.selectedChannelIndex < m_channels.rowCount())
            row = s.selectedChannelIndex;
        if (row < 0)
            row = 0;
        const ChannelPtr first = m_channels.at(row);
        // An adult channel is not played unasked: the preview waits for a choice.
        if (first && !channelNeedsPin(first->id))
            selectChannel(first, row);
    }
    // Emitted on every rebuild, since the rows of the selected category and channel may have
    // moved.
    emit selectionChanged();
    setStatus(anyLeft ? Status::Ready : Status::NoContent);
}

void ChannelsScreenController::onMarked(int type, const QString &id)
{
    // Only channel marks count, and only when remark reports a change to the model.
    if (ContentsType(type) != ContentsType::channel || !m_channels.remark(id))
        return;
    m_categories.refreshVirtualCounts();
    emit selectionChanged(); // the row of the preview's channel may have moved
    if (id == m_channelId)
        emit channelChanged();
}

// --- choices ----------------------------------------------------------------

bool ChannelsScreenController::categoryNeedsPin(const CategoryPtr &category) const
{
    // A category needs the PIN when its title counts as adult, unless it is the one already
    // unlocked.
    return category && UtilRepository::isAdult(category->title) && category->id != m_unlockedCategoryId;
}

void ChannelsScreenController::chooseCategory(int row)
{
    const CategoryPtr category = m_categories.at(row);
    if (!category)
        return;
    if (categoryNeedsPin(category)) {
        // The view asks for the PIN and calls unlockCategory on success.
        emit categoryPinRequested(row);
        return;
    }
    selectCategory(row);
}

void ChannelsScreenController::unlockCategory(int row)
{
    const CategoryPtr category = m_categories.at(row);
    if (!category)
        return;
    m_unlockedCategoryId = category->id;
    selectCategory(row);
}

void ChannelsScreenController::selectCategory(int row)
{
    const CategoryPtr category = m_categories.at(row);
    if (!category)
        return;
    // The preview keeps its channel (and its guide) until a channel is chosen.
    m_categoryId = category->id;
    // The bloc records the choice; its next state matches m_categoryId, so rebuild's takeover
    // keeps the same category.
    if (m_bloc)
        m_bloc->selectChannel(true, row, category->id);
    // rebuild runs at once, so the channel list follows the new category without waiting for the
    // bloc.
    rebuild();
    if (m_grid)
        emit categoryOpenRequested();
    emit channelsScrollToTopRequested();
}

bool ChannelsScreenController::channelNeedsPin(const QString &id) const
{
    // An unknown channel, or no bloc, needs no PIN.
    const ChannelPtr channel = m_channels.find(id);
    if (!channel || !m_bloc)
        return false;
    // The adult category the user opened with the PIN: its channels play directly.
    if (!m_unlockedCategoryId.isEmpty() && channel->categoryId == m_unlockedCategoryId)
        return false;
    const CategoryList &all = m_bloc->state().channelCategories;
    // An unknown category counts as not adult; the title test still applies.
    const auto category = std::find_if(all.cbegin(), all.cend(), [&](const CategoryPtr &c) {
        return c && c->id == channel->categoryId;
    });
    const bool adultCategory = category != all.cend() && UtilRepository::isAdult((*category)->title);
    return adultCategory || UtilRepository::isAdult(channel->title);
}

void ChannelsScreenController::chooseChannel(int row)
{
    const ChannelPtr channel = m_channels.at(row);
    if (!channel)
        return;
    // Choosing the channel already in the preview opens the full view instead of selecting it
    // again.
    if (channel->id == m_channelId) {
        setFullView(true);
        return;
    }
    if (channelNeedsPin(channel->id)) {
        emit channelPinRequested(channel->id, false);
        return;
    }
    selectChannel(channel, row);
}

void ChannelsScreenController::unlockChannel(const QString &id, bool skipped)
{
    const int row = m_channels.rowOf(id);
    const ChannelPtr channel = m_channels.at(row);
    if (!channel)
        return;
    // When the PIN came from Skip, the channel is selected even if it is already the preview's,
    // and a view is recorded.
    if (!skipped && id == m_channelId) {
        setFullView(true);
        return;
    }
    selectChannel(channel, row);
    if (skipped && m_bloc)
        m_bloc->watched(ContentsType::channel, id);
}

void ChannelsScreenController::skip(bool next)
{
    const int count = m_channels.rowCount();
    const int row = channelIndex();
    int target = -1;
    // From a preview that is not in the list, Next starts at the first row and Previous does
    // nothing. At either end the target is -1; for example, Next at row 4 of 5 rows gives -1.
    if (row < 0)
        target = next && count > 0 ? 0 : -1; // the preview's channel is not in this list
    else if (next)
        target = row < count - 1 ? row + 1 : -1;
    else
        target = row > 0 ? row - 1 : -1;
    moveTo(target);
}

void ChannelsScreenController::moveTo(int row)
{
    const ChannelPtr channel = m_channels.at(row);
    if (!channel)
        return;
    // Skipping onto an adult channel asks for the PIN with skipped set, so unlockChannel records
    // the view afterwards.
    if (channelNeedsPin(channel->id)) {
        emit channelPinRequested(channel->id, true);
        return;
    }
    selectChannel(channel, row);
    // Each channel that Skip lands on is recorded as watched.
    if (m_bloc)
        m_bloc->watched(ContentsType::channel, channel->id);
}

int ChannelsScreenController::rowOfNumber(int number) const
{
    const int count = m_channels.rowCount();
    // A linear search of the rows as shown, in which the first match wins if numbers repeat.
    for (int row = 0; row < count; ++row)
        if (const ChannelPtr channel = m_channels.at(row); channel && channel->number == number)
            return row;
    return -1;
}

bool ChannelsScreenController::jumpToNumber(int number)
{
    // Numbers of zero or below match nothing and go straight to the notice.
    int row = number > 0 ? rowOfNumber(number) : -1;
    if (row < 0 && number > 0) {
        // Not in this category (or this search): All lists every channel.
        const int all = m_categories.rowOf(QStringLiteral("all"));
        // Switching to All is tried only when All is shown and not already selected, and the bloc
        // is told so the switch survives later rebuilds.
        if (all >= 0 && m_categoryId != QLatin1String("all")) {
            m_categoryId = QStringLiteral("all");
            if (m_bloc)
                m_bloc->selectChannel(true, all, m_categoryId);
            // rebuild fills the channel list for All before the second search.
            rebuild();
            row = rowOfNumber(number);
        }
    }
    if (row < 0) {
        // The localised text's %1 is filled with the typed number, for example "No channel 42".
        DialogHost::instance().showToast(
            UtilRepository::getText(QStringLiteral("no_channel_number"), QStringLiteral("No channel %1"))
                .arg(number));
        return false;
    }
    // Landing on the channel already in the preview does nothing; otherwise Skip's path asks for a
    // PIN where needed and records the view.
    if (row != channelIndex())
        moveTo(row);
    return true;
}

void ChannelsScreenController::selectChannel(const ChannelPtr &channel, int row)
{
    // The guide is emptied and marked unloaded before the fetch, so the view never shows the
    // previous channel's programmes.
    m_channelId = channel->id;
    if (m_bloc)
        m_bloc->selectChannel(false, row, channel->id);
    m_guide.setItems({});
    m_guideLoaded = false;
    emit channelChanged();
    emit selectionChanged();
    emit guideChanged();
    fetchGuide();
}

void ChannelsScreenController::toggleFavorite()
{
    const ChannelPtr channel = m_channels.find(m_channelId);
    // The bloc is given the flipped value of the channel's liked flag.
    if (channel && m_bloc)
        m_bloc->liked(ContentsType::channel, channel->id, !channel->liked);
}

// --- guide ------------------------------------------------------------------

ProgramList ChannelsScreenController::guideRows(const ProgramGuide &answer)
{
    // With no current programme there is nothing to start from, so the guide is empty.
    if (!answer.currentProgram)
        return {};
    const auto &all = answer.programs;
    // The very pointer is looked for first; failing that, the search falls back to a record with
    // the same id and start.
    auto from = std::find(all.cbegin(), all.cend(), answer.currentProgram);
    if (from == all.cend()) // the same listing in another record
        from = std::find_if(all.cbegin(), all.cend(), [&](const ProgramPtr &p) {
            return p && p->id == answer.currentProgram->id
                   && p->startTimestamp == answer.currentProgram->startTimestamp;
        });
    // A current programme that is missing from the list is shown alone.
    if (from == all.cend())
        return {answer.currentProgram};
    // At most four rows are taken from the current one; with 10 programmes and the current one at
    // index 8, only indexes 8 and 9 are taken.
    const auto to = all.cend() - from > 4 ? from + 4 : all.cend();
    return ProgramList(from, to);
}

void ChannelsScreenController::fetchGuide()
{
    const ChannelPtr channel = m_channels.find(m_channelId);
    // No fetch happens when the channel is unknown, its guide is already shown, or a fetch for it
    // is already running.
    if (!channel || m_guideLoaded || m_guideLoadingFor == channel->id)
        return;
    m_guideLoadingFor = channel->id;
    // The returned task is not awaited; the coroutine finishes in the background.
    loadGuide(channel);
}

QCoro::Task<> ChannelsScreenController::loadGuide(ChannelPtr channel)
{
    // The controller may be gone when the fetch returns, so the QPointer is checked before any
    // member is touched.
    const QPointer<ChannelsScreenController> self(this);
    const ProgramGuide answer = co_await m_fetchGuide(channel->id);
    if (!self)
        co_return;
    // The in-flight mark is cleared only if it still names this channel, since another channel's
    // fetch may have started in the meantime.
    if (m_guideLoadingFor == channel->id)
        m_guideLoadingFor.clear();
    if (!answer.found)
        co_return; // a failed fetch is tried again on the next request
    // The answer belongs to its channel's record, whichever channel is shown now.
    channel->programs = guideRows(answer);
    // Rows can now show this channel's current title from its stored programmes.
    m_channels.refreshNowPlaying();
    // Only the preview's channel fills the guide model, and only once per selection.
    if (channel->id != m_channelId || m_guideLoaded)
        co_return;
    m_guide.setItems(*channel->programs);
    m_guideLoaded = true;
    emit guideChanged();
}
