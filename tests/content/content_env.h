#pragma once

// What the content tests share: a real store in a temporary folder, the
// services over it, and a local server whose "media" folder the tests fill
// with provider answers of their own (served at /media/<name>).

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "repositories/content/content_repository.h"
#include "repositories/net/http_client.h"
#include "repositories/storage/storage_repository.h"
#include "repositories/util/util_repository.h"
#include "shared/utils/app_values.h"
#include "support/devserver.h"

namespace contenttest {

struct Services {
    QTemporaryDir dir;
    StorageRepository storage;
    UtilRepository util{storage};
    ContentRepository content{std::make_unique<HttpClient>(), storage, util};

    Services()
    {
        storage.setRootFolder(dir.path());
        QCoro::waitFor(storage.initCoreStorage());
        QCoro::waitFor(storage.initDataStroage(QStringLiteral("playlist-1")));
    }
    void put(const char *key, const QString &value)
    {
        storage.saveStringData(QString::fromLatin1(key), value);
    }
    QString get(const char *key) const { return storage.getStringData(QString::fromLatin1(key)); }
    void putSetting(const char *key, const QString &value)
    {
        storage.saveCoreData(QString::fromLatin1(key), value);
    }
    QString setting(const char *key) const { return storage.getCoreData(QString::fromLatin1(key)); }
};

// A devserver (fixture catalogue) whose /media/ folder is `files`.
struct Server {
    QTemporaryDir files;
    testsupport::DevServer server{{QStringLiteral("--media"), files.path()}};

    bool start() { return server.start(); }
    QString base() const { return server.baseUrl(); }
    // Writes a file served at /media/<name> and gives its address.
    QString serve(const QString &name, const QByteArray &body)
    {
        const QString path = files.path() + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        f.write(body);
        return base() + QStringLiteral("/media/") + name;
    }
    // Points the open playlist at the panel's demo account.
    void openPanel() const
    {
        auto &open = openPlaylist();
        open.setServerUrl(base());
        open.setUsername(testsupport::DevServer::username());
        open.setPassword(testsupport::DevServer::password());
        open.setApiBaseUrl(open.serverUrl() + QStringLiteral("/player_api.php?username=") + open.username()
                          + QStringLiteral("&password=") + open.password());
        open.setIsM3uPlaylist(false);
    }
    // Makes every provider request of the open playlist answer with `body`.
    void answerEverything(const QString &name, const QByteArray &body)
    {
        openPlaylist().setApiBaseUrl(serve(name, body) + QStringLiteral("?username=u&password=p"));
    }
};

inline QStringList ids(const auto &list)
{
    QStringList out;
    for (const auto &r : list)
        out << r->id;
    return out;
}

} // namespace contenttest
