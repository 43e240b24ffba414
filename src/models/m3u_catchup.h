#pragma once

#include <QString>

#include <memory>

// How an M3U channel's past programmes are played back: the mode its list
// names (on the entry or as a default on the list's header), the address
// template and how far back the archive reaches. Shared by consecutive
// channels that ask for the same; null on channels without catch-up.
struct M3uCatchup {
    enum class Mode : quint8 { none, standard, append, shift, flussonic, xc, vod };

    Mode mode = Mode::none;
    QString source;        // the address template ("catchup-source")
    int days = 0;          // how many days back ("catchup-days")
    double correction = 0; // hours taken off the programme times in the address
    double guideShift = 0; // hours the channel's guide is moved by ("tvg-shift")

    friend bool operator==(const M3uCatchup &, const M3uCatchup &) = default;
};
using M3uCatchupPtr = std::shared_ptr<const M3uCatchup>;
