#pragma once

#include <QString>
#include <QTemporaryDir>

// Helpers shared by the tests.
namespace testsupport {

// Paths baked in at build time.
inline QString devserverPath() { return QStringLiteral(VANTIRO_DEVSERVER_PATH); }
inline QString servicePath() { return QStringLiteral(VANTIRO_SERVICE_PATH); }
inline QString mediaDir() { return QStringLiteral(VANTIRO_MEDIA_DIR); }
inline QString fixturesDir() { return QStringLiteral(VANTIRO_FIXTURES_DIR); }
inline QString corpusDir() { return QStringLiteral(VANTIRO_CORPUS_DIR); }
inline QString binaryDir() { return QStringLiteral(VANTIRO_BINARY_DIR); }

} // namespace testsupport
