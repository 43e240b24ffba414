// xmltv-stats FILE...: reads each XMLTV guide (plain or gzip-compressed) as
// the player does and prints one line per file: channels, programmes, time.

#include "file_stats.h"
#include "repositories/content/xmltv_guide.h"

int main(int argc, char **argv)
{
    return benchdata::statsOverFiles(argc, argv, "xmltv-stats FILE...", [](const QByteArray &data, QString *figures) {
        QString error;
        const XmltvGuide guide = XmltvGuide::parse(QByteArrayView(data), &error);
        if (!error.isEmpty()) {
            *figures = QStringLiteral("not read (%1)").arg(error);
            return false;
        }
        *figures = QStringLiteral("%1 channels, %2 programmes")
                       .arg(qulonglong(guide.channels().size())).arg(qulonglong(guide.programmes().size()));
        return true;
    });
}
