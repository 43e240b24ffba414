#pragma once

#include <QObject>

#include <memory>

#include "blocs/bloc_context.h"

class QQmlApplicationEngine;
class QQuickWindow;

// The application root: owns the window (through its QML engine), the screen
// stack's view and the state holders. The holders live in one BlocContext and
// are created on their first request (`MyApp::instance()->context().read<UserBloc>()`
// from C++, `App.bloc("UserBloc")` from QML). There is one MyApp per run.
class MyApp : public QObject {
    Q_OBJECT
public:
    explicit MyApp(QObject *parent = nullptr);
    ~MyApp() override;

    static MyApp *instance();

    BlocContext &context() { return *m_context; }

    // A state holder by its class name ("UserBloc"), created on first use;
    // nullptr for a name this build does not have. Used by QML.
    QObject *blocByName(const QString &name);

    // Loads the window (Main.qml) with the splash screen as the first screen.
    // The window is 1280 x 720, not resizable, centred on the display under the
    // mouse pointer. Returns false when the window could not be built.
    bool start();
    QQmlApplicationEngine &engine();
    QQuickWindow *window() const;

private:
    std::unique_ptr<BlocContext> m_context;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
};
