// The Debian package, built by CPack from the install rules: its name,
// declared run-time dependencies, files, and lintian's verdict.
#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "support/test_support.h"

namespace {
// Package name; the .deb file name must begin with it and an underscore, and only that prefix is
// checked.
const QString kApp = QStringLiteral("vantiro-player-pro");
} // namespace

class TestDebianPackage : public QObject {
    Q_OBJECT

private slots:
    void debianPackage()
    {
        // cpack must be on PATH: without it the test fails, unlike lintian further down, which
        // only skips.
        const QString cpack = QStandardPaths::findExecutable(QStringLiteral("cpack"));
        QVERIFY(!cpack.isEmpty());
        QTemporaryDir out;
        // Packs from the build folder's CPackConfig.cmake into a fresh temporary folder, so the
        // only .deb there is the one just made; cpack's output is shown if it fails.
        const auto pack = testsupport::runCommand(cpack, {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                                     testsupport::binaryDir() + QStringLiteral("/CPackConfig.cmake"),
                                     QStringLiteral("-B"), out.path()});
        QVERIFY2(pack.code == 0, qPrintable(pack.output));
        const QStringList debs = QDir(out.path()).entryList({QStringLiteral("*.deb")});
        // No package or more than one fails here, before debs.first() is read.
        QCOMPARE(debs.size(), 1);
        const QString deb = out.filePath(debs.first());
        QVERIFY(debs.first().startsWith(kApp + QLatin1Char('_')));

        // dpkg-deb prints only the Depends field, and each name below is found as a substring. An
        // entry with a version constraint still matches, and so does any package whose name merely
        // begins with a listed one, such as libsimdjson with a suffix.
        const auto fields = testsupport::runCommand(QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), deb, QStringLiteral("Depends")});
        QCOMPARE(fields.code, 0);
        for (const QString &dependency :
             {QStringLiteral("libmpv2"), QStringLiteral("libqt6quick6"), QStringLiteral("libqcoro6core"),
              QStringLiteral("libsqlite3-0"), QStringLiteral("libsimdjson"), QStringLiteral("libqrencode4"),
              QStringLiteral("qml6-module-qtquick-controls"), QStringLiteral("fonts-roboto")})
            QVERIFY2(fields.output.contains(dependency), qPrintable(dependency + QStringLiteral(" in ") + fields.output));

        // Paths are matched with the leading "./" that dpkg-deb's tar-style listing gives each
        // entry.
        const auto contents = testsupport::runCommand(QStringLiteral("dpkg-deb"), {QStringLiteral("--contents"), deb});
        QCOMPARE(contents.code, 0);
        for (const QString &file : {QStringLiteral("./usr/bin/vantiro-player"),
                                    QStringLiteral("./usr/share/applications/vantiro-player-pro.desktop"),
                                    QStringLiteral("./usr/share/icons/hicolor/256x256/apps/vantiro-player-pro.png"),
                                    QStringLiteral("./usr/share/vantiro-player-pro/.env")})
            QVERIFY2(contents.output.contains(file), qPrintable(file));

        // lintian is optional; without it the test ends as skipped after every package check above
        // has passed.
        const QString lintian = QStandardPaths::findExecutable(QStringLiteral("lintian"));
        if (lintian.isEmpty())
            QSKIP("lintian is not installed");
        // A display limit of 0 prints every occurrence of each tag. Only lines starting with "E: "
        // fail the test, so warnings and informational tags are allowed.
        const auto check = testsupport::runCommand(lintian, {QStringLiteral("--tag-display-limit"), QStringLiteral("0"), deb});
        const QStringList errors = check.output.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^E: ")));
        QVERIFY2(errors.isEmpty(), qPrintable(check.output));
        // For the record in the test log: the file list and what lintian says.
        qInfo().noquote() << contents.output << check.output;
    }
};

// No GUI application object; nothing here needs a display.
QTEST_GUILESS_MAIN(TestDebianPackage)
#include "tst_debian_package.moc"
