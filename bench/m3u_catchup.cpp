// m3u-catchup FILE CHANNEL START END [NOW] [--shift HOURS]: the catch-up
// address the player would play for one programme of an M3U list's channel.
// CHANNEL is the entry's position in the file (from 1); times are Unix
// seconds as the guide shows them; NOW defaults to the clock; HOURS is the
// guide shift of the settings (0 unless given). Prints the address, or one
// line saying why there is none.

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QStringList>

#include <cstdio>

#include "repositories/content/m3u/m3u_parser.h"
#include "repositories/player/m3u_catchup_address.h"

namespace {

int usage()
{
    std::fprintf(stderr, "usage: m3u-catchup FILE CHANNEL START END [NOW] [--shift HOURS]\n");
    return 2;
}

int none(const QString &why)
{
    std::printf("no catch-up address: %s\n", qPrintable(why));
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    double shift = 0;
    const qsizetype shiftAt = args.indexOf(QStringLiteral("--shift"));
    if (shiftAt >= 0) {
        bool ok = false;
        if (shiftAt + 1 >= args.size() || (shift = args.at(shiftAt + 1).toDouble(&ok), !ok))
            return usage();
        args.remove(shiftAt, 2);
    }
    if (args.size() != 4 && args.size() != 5)
        return usage();
    bool ok[4] = {true, true, true, true};
    const qint64 position = args.at(1).toLongLong(&ok[0]);
    m3u_catchup::Programme programme;
    programme.start = args.at(2).toLongLong(&ok[1]);
    programme.stop = args.at(3).toLongLong(&ok[2]);
    const qint64 now = args.size() == 5 ? args.at(4).toLongLong(&ok[3]) : QDateTime::currentSecsSinceEpoch();
    if (!ok[0] || !ok[1] || !ok[2] || !ok[3] || position < 1)
        return usage();

    QFile file(args.at(0));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "m3u-catchup: %s: %s\n", qPrintable(args.at(0)), qPrintable(file.errorString()));
        return 2;
    }
    const QByteArray text = file.readAll();
    const Catalogue catalogue = parseM3uText(text, {}, VirtualTitles::forM3u());
    const QString id = QString::number(position - 1); // an entry's id is its position from 0
    ChannelPtr channel;
    for (const ChannelPtr &c : catalogue.channels)
        if (c && c->id == id)
            channel = c;
    if (!channel)
        return none(QStringLiteral("entry %1 is not a live channel of the list").arg(position));
    const M3uCatchup *catchup = channel->catchup.get();
    const m3u_catchup::Refusal refusal = m3u_catchup::availability(catchup, programme.start, now);
    if (refusal != m3u_catchup::Refusal::none)
        return none(m3u_catchup::refusalText(refusal));
    const QString address = m3u_catchup::address(channel->m3uUrl.toString(), *catchup, programme, now,
                                                 shift + catchup->guideShift);
    if (address.isEmpty())
        return none(QStringLiteral("the channel's address does not fit its catch-up mode"));
    std::printf("%s\n", qPrintable(address));
    return 0;
}
