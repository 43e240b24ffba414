/*
 * Checks EnvConfig. parse turns the text of a .env file into key-value pairs, and the accessors
 * pick the service address and TMDB key from them. load fails with an EnvFileError naming the
 * path, and locate chooses which file to read. The locate tests steer the search through
 * environment variables and a temporary folder tree, and unset them afterwards so later tests see
 * the usual environment.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "shared/config/env_config.h"

class TestEnvConfig : public QObject {
    Q_OBJECT
private slots:
    void parsing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addRow("plain") << "A=1" << "A" << "1";
        QTest::addRow("blanks trimmed") << "  A  =  some value  " << "A" << "some value";
        QTest::addRow("double quotes") << "A=\"x y\"" << "A" << "x y";
        QTest::addRow("single quotes") << "A='x y'" << "A" << "x y";
        // A quote with no closing partner is kept as part of the value.
        QTest::addRow("quote left open") << "A=\"x" << "A" << "\"x";
        QTest::addRow("comment skipped") << "#A=1\nA=2" << "A" << "2";
        QTest::addRow("blank lines") << "\n\n  \nA=3\n" << "A" << "3";
        // Only the first = splits the key from the value.
        QTest::addRow("value keeps =") << "URL=http://h/x?a=b" << "URL" << "http://h/x?a=b";
        // The carriage return of a CRLF line end must not stay in the value.
        QTest::addRow("crlf") << "A=4\r\nB=5\r\n" << "A" << "4";
        QTest::addRow("empty value") << "A=" << "A" << "";
    }
    void parsing()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(QString, value);
        const EnvConfig env = EnvConfig::parse(text);
        QVERIFY(env.contains(key));
        QCOMPARE(env.value(key), value);
    }

    void serviceAddress_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("tmdb");
        const QString urls = "DEV_BASE_URL=http://dev\nPRODUCT_BASE_URL=http://prod\n";
        // Only IS_DEV equal to 1, bare or quoted, selects the dev address; 0, true or no flag
        // selects the product one.
        QTest::addRow("dev 1") << urls + "IS_DEV=1\nTMDB_KEY=k" << "http://dev" << "k";
        // A missing TMDB_KEY gives the text null, while an empty one gives an empty string.
        QTest::addRow("dev quoted 1") << urls + "IS_DEV=\"1\"" << "http://dev" << "null";
        QTest::addRow("dev 0") << urls + "IS_DEV=0" << "http://prod" << "null";
        QTest::addRow("dev true") << urls + "IS_DEV=true" << "http://prod" << "null";
        QTest::addRow("dev absent") << urls << "http://prod" << "null";
        // Without either address line the service address is empty.
        QTest::addRow("address absent") << "IS_DEV=1\nTMDB_KEY=" << "" << "";
    }
    void serviceAddress()
    {
        QFETCH(QString, text);
        QFETCH(QString, url);
        QFETCH(QString, tmdb);
        const EnvConfig env = EnvConfig::parse(text);
        QCOMPARE(env.serviceBaseUrl(), url);
        QCOMPARE(env.tmdbKey(), tmdb);
    }

    void missingOrEmptyFileStopsWithItsPath()
    {
        QTemporaryDir dir;
        const QString missing = dir.filePath("none/.env");
        try {
            EnvConfig::load(missing);
            QFAIL("a missing file must fail");
        } catch (const EnvFileError &e) {
            QVERIFY(QString::fromUtf8(e.what()).contains(missing));
        }
        const QString empty = dir.filePath(".env");
        QFile f(empty);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A file of only blanks counts as empty and is refused like a missing one.
        f.write("  \n\n");
        f.close();
        QVERIFY_THROWS_EXCEPTION(EnvFileError, EnvConfig::load(empty));
    }

    void locateHonoursOverride()
    {
        qputenv("VANTIRO_ENV_FILE", "/some/where/.env");
        // The override is returned as given, even though no such file exists.
        QCOMPARE(EnvConfig::locate(), QStringLiteral("/some/where/.env"));
        qunsetenv("VANTIRO_ENV_FILE");
    }

    void locateOrder_data()
    {
        // Which of the files exist, relative to a temporary root holding an
        // installed program in bin/; `found` is the one taken.
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("found");
        const QString user = QStringLiteral("config/vantiro-player-pro/.env");
        const QString system = QStringLiteral("xdg/vantiro-player-pro/.env");
        const QString installed = QStringLiteral("share/vantiro-player-pro/.env");
        const QString built = QStringLiteral("bin/assets/.env");
        QTest::addRow("the user's configuration first") << QStringList{user, system, installed} << user;
        QTest::addRow("then the system's") << QStringList{system, installed} << system;
        QTest::addRow("then next to the program") << QStringList{built, installed} << built;
        QTest::addRow("then the installed default") << QStringList{installed} << installed;
    }
    void locateOrder()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, found);
        QTemporaryDir root;
        QDir(root.path()).mkpath(QStringLiteral("bin"));
        for (const QString &file : files) {
            QDir(root.path()).mkpath(QFileInfo(file).path());
            QFile f(root.filePath(file));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("IS_DEV=1\n");
        }
        // The user and system configuration folders are moved into the temporary root, so files
        // already on the machine cannot interfere.
        qputenv("XDG_CONFIG_HOME", root.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_CONFIG_DIRS", root.filePath(QStringLiteral("xdg")).toUtf8());
        // bin stands for the program's folder: files next to the program sit under bin/assets, and
        // the installed default sits in share, a sibling of bin.
        QCOMPARE(EnvConfig::locate(root.filePath(QStringLiteral("bin"))), root.filePath(found));
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_CONFIG_DIRS");
    }
};

QTEST_GUILESS_MAIN(TestEnvConfig)
#include "tst_env_config.moc"
