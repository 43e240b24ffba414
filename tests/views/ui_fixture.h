#pragma once

// Shared set-up of the interface tests: a data folder of their own, the service
// registry, the core store, and the real window of the application root built
// on a chosen first screen.

#include <QCoroTask>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "repositories/storage/storage_repository.h"
#include "shared/config/service_locator.h"
#include "shared/config/setup_services.h"
#include "shared/navigation/dialog_host.h"
#include "shared/navigation/navigator.h"
#include "views/app/app_bridge.h"
#include "views/app/my_app.h"

namespace uitest {

// Finds an item by objectName in the visual tree under `root` (items made by
// views and loaders are not always QObject children of the window).
inline QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findItem(child, name))
            return found;
    return nullptr;
}

// Once per test program: registry and core store in a temporary folder.
inline void setUpProcess(QTemporaryDir &dir)
{
    qputenv("VANTIRO_DATA_DIR", dir.path().toUtf8());
    ServiceLocator::instance().reset();
    QCoro::waitFor(setUpServices());
    auto &storage = getIt<StorageRepository>();
    storage.setRootFolder(dir.path());
    QCoro::waitFor(storage.initCoreStorage());
    AppBridge::instance().setTestMode(true);
    AppBridge::instance().setExitOnRequest(false);
}

// The application root with its window, showing `firstScreen`.
struct Window {
    std::unique_ptr<MyApp> app;
    QQuickWindow *window = nullptr;

    explicit Window(const QString &firstScreen)
    {
        Navigator::instance().replaceAll(firstScreen);
        app = std::make_unique<MyApp>();
        if (!app->start())
            return;
        window = app->window();
        (void)QTest::qWaitForWindowExposed(window);
    }
    ~Window()
    {
        // Dialogs left open by a failed check must not leak into the next case.
        app.reset();
        DialogHost::instance().setOpenDialogs(0);
        DialogHost::instance().showProgressing(false);
    }

    QQuickItem *find(const QString &objectName) const
    {
        return window ? findItem(window->contentItem(), objectName) : nullptr;
    }
    QQuickItem *currentScreen() const
    {
        auto *stack = find(QStringLiteral("screenStack"));
        return stack ? stack->property("currentItem").value<QQuickItem *>() : nullptr;
    }
    QQuickItem *focused() const { return window ? window->activeFocusItem() : nullptr; }
    QString focusedName() const { return focused() ? focused()->objectName() : QString(); }

    // Centre of `item` in window coordinates.
    static QPoint centreOf(QQuickItem *item)
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    void click(QQuickItem *item) const
    {
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centreOf(item));
    }
    void key(int key) const { QTest::keyClick(window, Qt::Key(key)); }
    // Types Latin-1 text into the focused item, one key at a time.
    void type(const QString &text) const
    {
        for (const QChar c : text)
            QTest::keyClick(window, c.toLatin1());
    }

    // Waits until the window has drawn a frame after the latest change.
    void waitForFrame() const
    {
        QSignalSpy frames(window, &QQuickWindow::frameSwapped);
        window->update();
        frames.wait(2000);
    }
};

} // namespace uitest
