#pragma once

// A clean program for one test case: a fresh service registry, stores in a
// temporary folder, empty application-wide values and word table, and one
// context of state holders. Everything is real; nothing is stood in for.

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "blocs/bloc_context.h"
#include "blocs/content/content_bloc.h"
#include "blocs/episods/episods_bloc.h"
#include "blocs/playlist/playlist_bloc.h"
#include "repositories/storage/storage_repository.h"
#include "shared/config/service_locator.h"
#include "shared/config/setup_services.h"
#include "shared/utils/app_values.h"
#include "shared/utils/language_strings.h"

namespace statetest {

class Env {
public:
    explicit Env(const QString &dataDir = QString())
    {
        ServiceLocator::instance().reset();
        QCoro::waitFor(setUpServices());
        appValues().clear();
        openPlaylist().clear();
        LanguageStrings::setData({});
        auto &storage = getIt<StorageRepository>();
        storage.setRootFolder(dataDir.isEmpty() ? m_dir.path() : dataDir);
        QCoro::waitFor(storage.initCoreStorage());
        context = std::make_unique<BlocContext>();
    }

    ~Env()
    {
        settle();
        context.reset();
        getIt<StorageRepository>().flush();
        ServiceLocator::instance().reset();
    }

    QString dataDir() const { return m_dir.path(); }
    StorageRepository &storage() { return getIt<StorageRepository>(); }
    PlayListBloc &playlists() { return context->read<PlayListBloc>(); }
    ContentBloc &content() { return context->read<ContentBloc>(); }
    EpisodsBloc &episods() { return context->read<EpisodsBloc>(); }

    // Lets every queued and running handler of the created holders finish.
    void settle(int timeoutMs = 15000)
    {
        if (!context)
            return;
        QDeadlineTimer deadline(timeoutMs);
        const auto busy = [this] {
            return (context->isCreated<PlayListBloc>() && playlists().pendingHandlers() > 0)
                || (context->isCreated<ContentBloc>() && content().pendingHandlers() > 0)
                || (context->isCreated<EpisodsBloc>() && episods().pendingHandlers() > 0);
        };
        while (busy() && !deadline.hasExpired())
            QTest::qWait(10);
    }

    std::unique_ptr<BlocContext> context;

private:
    QTemporaryDir m_dir;
};

// Records the status of every state a holder publishes.
class StatusLog : public QObject {
public:
    template <typename Holder>
    explicit StatusLog(Holder &holder)
    {
        connect(&holder, &BlocBase::stateChanged, this,
                [this, &holder] { statuses << holder.statusName(); });
    }
    QStringList statuses;
};

} // namespace statetest
