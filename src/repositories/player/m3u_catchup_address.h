#pragma once

#include <QString>

#include "models/m3u_catchup.h"

// The catch-up addresses of M3U channels, built from the channel's mode and
// template. Programme times are the ones the guide shows (its shift applied);
// the address carries them less the shift and the channel's correction.
// Date fields are written in the device's local time. Pure functions.
namespace m3u_catchup {

// What a list names as a mode ("catchup" / "catchup-type", any case); none
// for an unknown name.
M3uCatchup::Mode modeFromName(QStringView name);

struct Programme {
    qint64 start = 0; // Unix seconds, as shown
    qint64 stop = 0;
    QString catchupId; // the guide's catchup-id of the programme, if any
};

enum class Refusal { none, noMode, outsideWindow, notAired };

// Whether the programme can be played back at `now`: the channel has a mode,
// the start lies within its days and the programme has begun.
Refusal availability(const M3uCatchup *catchup, qint64 start, qint64 now);
QString refusalText(Refusal refusal);

// The address to play; "" when the mode cannot make one from this channel
// address (a flussonic or xc mode on an address of another form).
// `shiftHours`: the whole guide shift of the channel (global + its own).
QString address(const QString &channelUrl, const M3uCatchup &catchup, const Programme &programme,
                qint64 now, double shiftHours);

// A live channel's own address with its "now" placeholders filled in.
QString liveAddress(const QString &channelUrl, qint64 now);

} // namespace m3u_catchup
