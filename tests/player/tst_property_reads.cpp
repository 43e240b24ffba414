// Which read answers about a property still count after the program's own
// changes of it.
#include <QTest>

#include "player/property_reads.h"

class TestPropertyReads : public QObject {
    Q_OBJECT

private slots:
    void answersAfterOwnChanges_data()
    {
        // Steps: "ask P" (a read after a notice), "change P" (the program's own
        // change and its confirming read), "hold P". `current` lists, for every
        // read in order, whether its answer still counts once all steps ran.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<bool>>("current");
        QTest::addRow("no change: every answer counts")
            << QStringList{"ask 1", "ask 1"} << QList<bool>{true, true};
        QTest::addRow("a read asked before the change is stale")
            << QStringList{"ask 1", "change 1", "ask 1"} << QList<bool>{false, true, true};
        QTest::addRow("two quick changes: only the last one's read counts")
            << QStringList{"change 4", "change 4"} << QList<bool>{false, true};
        QTest::addRow("another property keeps its reads")
            << QStringList{"ask 2", "change 1"} << QList<bool>{true, true};
        QTest::addRow("held: nothing counts, not even later reads")
            << QStringList{"ask 3", "hold 3", "ask 3"} << QList<bool>{false, false};
        QTest::addRow("a hold ends with the next confirming read")
            << QStringList{"hold 3", "ask 3", "change 3", "ask 3"} << QList<bool>{false, true, true};
    }

    void answersAfterOwnChanges()
    {
        QFETCH(QStringList, steps);
        QFETCH(QList<bool>, current);
        PropertyReads reads(1000);
        QList<quint64> tokens;
        QList<int> properties;
        for (const QString &step : steps) {
            const QString verb = step.section(' ', 0, 0);
            const int property = step.section(' ', 1, 1).toInt();
            if (verb == QLatin1String("ask"))
                tokens << reads.ask(property);
            else if (verb == QLatin1String("change"))
                tokens << reads.askAfterChange(property);
            else
                reads.hold(property);
            if (verb != QLatin1String("hold"))
                properties << property;
        }
        QCOMPARE(tokens.size(), current.size());
        for (int i = 0; i < tokens.size(); ++i) {
            const std::optional<int> got = reads.accept(tokens[i]);
            QVERIFY2(got.has_value() == current[i], qPrintable(QStringLiteral("read %1").arg(i)));
            if (got)
                QCOMPARE(*got, properties[i]);
        }
    }

    void foreignTokensAreNotOurs()
    {
        PropertyReads reads(1000);
        QVERIFY(!reads.owns(999));
        QVERIFY(!reads.accept(0));
        QVERIFY(reads.owns(reads.ask(5)));
    }
};

QTEST_GUILESS_MAIN(TestPropertyReads)
#include "tst_property_reads.moc"
