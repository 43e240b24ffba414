/*
 * Exercises the Bloc state container, its global observer hook, the vlog root logger and the
 * service locator through Qt Test slots. CounterBloc queues coroutine handlers that publish copies
 * of CounterState, and each test waits for the idle signal before checking state, handler order or
 * observer records. Process-wide settings such as the observer instance, log sink, root level,
 * environment variable and locator registrations are set inside a test and reset at its end, so
 * later slots start clean.
 */
#include <QCoroTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "blocs/bloc.h"
#include "logger_setup.h"
#include "shared/config/service_locator.h"

namespace {

enum class CounterProcessStatus { INIT, LOADING, LOADED };

struct CounterState {
    CounterProcessStatus status = CounterProcessStatus::INIT;
    QString left;
    QString right;
    int ignored = 0; // not compared

    // Returns a copy with the status always replaced and each other field replaced only when
    // given, so a handler can change one field without clobbering another.
    CounterState copyWith(CounterProcessStatus s, std::optional<QString> l = {},
                          std::optional<QString> r = {}, std::optional<int> i = {}) const
    {
        CounterState c = *this;
        c.status = s;
        if (l) c.left = *l;
        if (r) c.right = *r;
        if (i) c.ignored = *i;
        return c;
    }
    // The tests rely on this equality to decide whether a published state counts as a change,
    // which is why a change to ignored alone is expected to be dropped.
    bool operator==(const CounterState &o) const
    {
        return status == o.status && left == o.left && right == o.right;
    }
    // Formats as status number then both strings, e.g. LOADED with "L" and "R" gives "2 L R".
    QString toString() const { return QStringLiteral("%1 %2 %3").arg(int(status)).arg(left, right); }
};

// Two requests whose handlers wait for different times and write different fields.
class CounterBloc : public Bloc<CounterState> {
public:
    CounterBloc() : Bloc(QStringLiteral("CounterBloc"), CounterState{}) {}
    // Captures by value so v and waitMs stay valid after the caller returns and the handler runs
    // later.
    void setLeft(QString v, int waitMs) { enqueue([=, this] { return _onSet(true, v, waitMs); }); }
    void setRight(QString v, int waitMs) { enqueue([=, this] { return _onSet(false, v, waitMs); }); }
    void touchIgnored(int v) { enqueue([=, this]() -> QCoro::Task<> {
        publish(state().copyWith(state().status, {}, {}, v));
        co_return;
    }); }
    QStringList order;

private:
    QCoro::Task<> _onSet(bool left, QString v, int waitMs)
    {
        order << QStringLiteral("start %1").arg(v);
        publish(state().copyWith(CounterProcessStatus::LOADING));
        // The timer lives in the coroutine frame, so it survives the suspension at co_await.
        QTimer timer;
        timer.start(waitMs);
        // Suspends this handler until the timeout, letting a second queued handler start and
        // finish first.
        co_await timer;
        // Copy the state current now, so an overlapping handler's field survives.
        publish(left ? state().copyWith(CounterProcessStatus::LOADED, v)
                     : state().copyWith(CounterProcessStatus::LOADED, {}, v));
        order << QStringLiteral("end %1").arg(v);
    }
};

class RecordingObserver : public BlocObserver {
public:
    QStringList changes;
    void onChange(const QString &bloc, const QString &cur, const QString &next) override
    {
        changes << QStringLiteral("%1: %2 -> %3").arg(bloc, cur, next);
    }
};

// Filled only through sink, so it collects exactly the lines vlog emits while sink is installed.
QStringList g_lines;
void sink(const QString &line) { g_lines << line; }

} // namespace

class TestBloc : public QObject {
    Q_OBJECT
private slots:
    void overlappingHandlersKeepEachOthersFields()
    {
        RecordingObserver observer;
        BlocObserver::setInstance(&observer);
        CounterBloc bloc;
        QSignalSpy idle(&bloc, &BlocBase::idle);
        bloc.setLeft("L", 80);  // slow
        bloc.setRight("R", 10); // fast, starts while the first still waits
        QVERIFY(idle.wait(5000));
        QCOMPARE(bloc.order, (QStringList{"start L", "start R", "end R", "end L"}));
        QCOMPARE(bloc.state().left, QStringLiteral("L"));
        QCOMPARE(bloc.state().right, QStringLiteral("R"));
        QCOMPARE(bloc.state().status, CounterProcessStatus::LOADED);
        // INIT->LOADING, LOADING->LOADED(R); the second LOADING was equal and dropped.
        QCOMPARE(observer.changes.size(), 3);
        BlocObserver::setInstance(nullptr);
    }

    void equalStateIsDropped()
    {
        CounterBloc bloc;
        QSignalSpy changed(&bloc, &BlocBase::stateChanged);
        QSignalSpy idle(&bloc, &BlocBase::idle);
        // Publishes a state equal to the current one under operator==, so no signal and no
        // revision bump are expected.
        bloc.touchIgnored(5); // differs only outside the compared fields
        QVERIFY(idle.wait(5000));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(bloc.state().ignored, 0);
        QCOMPARE(bloc.revision(), 0);
    }

    void observerLogsAtInfoOnlyWhenLowered()
    {
        vlog::setSink(&sink);
        AppBlocObserver observer;
        BlocObserver::setInstance(&observer);
        {
            CounterBloc bloc;
            QSignalSpy idle(&bloc, &BlocBase::idle);
            vlog::setRootLevel(vlog::OFF);
            // A zero wait still suspends at co_await, but the handler finishes before idle fires.
            bloc.setLeft("a", 0);
            QVERIFY(idle.wait(5000));
            QVERIFY(g_lines.isEmpty());
            vlog::setRootLevel(vlog::INFO);
            // Starting from LOADED with left "a", this publishes LOADING then LOADED with left
            // "b", the two lines expected below.
            bloc.setLeft("b", 0);
            QVERIFY(idle.wait(5000));
        }
        QCOMPARE(g_lines.size(), 2);
        const QRegularExpression form(QStringLiteral(
            R"(^\[INFO\] AppBlocObserver : \d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} : .*CounterBloc.*$)"));
        for (const auto &line : g_lines)
            QVERIFY2(form.match(line).hasMatch(), qPrintable(line));
        // Restores the global logger and observer so later slots see no output and no observer.
        vlog::setRootLevel(vlog::OFF);
        vlog::setSink(nullptr);
        BlocObserver::setInstance(nullptr);
    }

    void logLevelFromArgumentsAndEnvironment_data()
    {
        QTest::addColumn<QByteArray>("env");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("level");
        QTest::addRow("default off") << QByteArray() << QStringList{} << int(vlog::OFF);
        QTest::addRow("env name") << QByteArray("info") << QStringList{} << int(vlog::INFO);
        // A numeric value is expected to be taken as the level itself.
        QTest::addRow("env number") << QByteArray("500") << QStringList{} << 500;
        // The environment says INFO but the command-line flag is expected to override it.
        QTest::addRow("argument wins") << QByteArray("INFO") << QStringList{"p", "--log-level", "FINE"} << int(vlog::FINE);
        QTest::addRow("junk ignored") << QByteArray("loud") << QStringList{} << int(vlog::OFF);
    }
    void logLevelFromArgumentsAndEnvironment()
    {
        QFETCH(QByteArray, env);
        QFETCH(QStringList, args);
        QFETCH(int, level);
        if (env.isEmpty())
            qunsetenv("VANTIRO_LOG_LEVEL");
        else
            qputenv("VANTIRO_LOG_LEVEL", env);
        vlog::initRootLogger(args);
        QCOMPARE(vlog::rootLevel(), level);
        // Clears the variable and level so the next data row starts from the default.
        qunsetenv("VANTIRO_LOG_LEVEL");
        vlog::setRootLevel(vlog::OFF);
    }

    void registryCreatesOnFirstRequestOnly()
    {
        struct A { int v = 1; };
        struct B { explicit B(A &a) : a(a) {} A &a; };
        auto &locator = ServiceLocator::instance();
        // Clears registrations and instances left by other code before checking order.
        locator.reset();
        locator.registerLazySingleton<A>([] { return std::make_shared<A>(); }, "A");
        // B's factory asks for A, so requesting B first creates A, giving creation order A then B.
        locator.registerLazySingleton<B>([] { return std::make_shared<B>(getIt<A>()); }, "B");
        QCOMPARE(locator.registrationOrder(), (QStringList{"A", "B"}));
        QVERIFY(!locator.isCreated<A>());
        B &b = getIt<B>();
        QCOMPARE(&b.a, &getIt<A>());
        // A second request returns the same instance instead of building a new one.
        QCOMPARE(&getIt<B>(), &b);
        QCOMPARE(locator.creationOrder(), (QStringList{"A", "B"}));
        locator.reset();
    }
};

// Provides the event loop that the timers and idle.wait depend on, without a GUI.
QTEST_GUILESS_MAIN(TestBloc)
#include "tst_bloc.moc"
