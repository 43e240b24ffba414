// Awaiting a signal's next emission: one resume per await, with that
// emission's arguments, however many emissions come before the loop turns.
#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>

#include "shared/utils/next_emission.h"

class Emitter : public QObject {
    Q_OBJECT
signals:
    void value(int n);
    void pair(int n, const QString &text);
};

class TestNextEmission : public QObject {
    Q_OBJECT

private slots:
    // Two emissions before the loop turns: the first await takes the first,
    // the second is nobody's; the next await takes the next emission.
    void emissionsBeforeTheLoopTurns()
    {
        Emitter e;
        QList<int> got;
        // A named coroutine lambda: its captures live as long as it does.
        const auto twice = [&]() -> QCoro::Task<> {
            got << co_await nextEmission(&e, &Emitter::value);
            got << co_await nextEmission(&e, &Emitter::value);
        };
        auto task = twice();
        emit e.value(1);
        emit e.value(2);
        QTRY_COMPARE(got, QList<int>{1});
        QTest::qWait(20);
        QCOMPARE(got, QList<int>{1});
        emit e.value(3);
        QTRY_COMPARE(got, (QList<int>{1, 3}));
        QVERIFY(task.isReady());
    }

    // A coroutine that ends on the first emission: the emissions queued
    // after it resume nothing.
    void aFinishedCoroutineIsNotResumed()
    {
        Emitter e;
        int runs = 0;
        const auto once = [&]() -> QCoro::Task<> {
            co_await nextEmission(&e, &Emitter::value);
            ++runs;
        };
        for (int i = 0; i < 3; ++i)
            once();
        emit e.value(1);
        emit e.value(2);
        emit e.value(3);
        QTRY_COMPARE(runs, 3);
        QTest::qWait(20);
        QCOMPARE(runs, 3);
    }

    void severalArguments()
    {
        Emitter e;
        std::tuple<int, QString> got;
        bool done = false;
        const auto wait = [&]() -> QCoro::Task<> {
            got = co_await nextEmission(&e, &Emitter::pair);
            done = true;
        };
        auto task = wait();
        emit e.pair(7, QStringLiteral("seven"));
        QVERIFY(!done); // resumed from the event loop, not inside the emission
        QTRY_VERIFY(done);
        QCOMPARE(std::get<0>(got), 7);
        QCOMPARE(std::get<1>(got), QStringLiteral("seven"));
    }
};

QTEST_GUILESS_MAIN(TestNextEmission)
#include "tst_next_emission.moc"
