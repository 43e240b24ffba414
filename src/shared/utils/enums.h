#pragma once

#include <QString>

// The kind of content; selects storage lists, cache keys and requests.
enum class ContentsType { movie, episod, series, channel, program, m3u, none };

inline QString contentsTypeName(ContentsType type)
{
    switch (type) {
    case ContentsType::movie: return QStringLiteral("movie");
    case ContentsType::episod: return QStringLiteral("episod");
    case ContentsType::series: return QStringLiteral("series");
    case ContentsType::channel: return QStringLiteral("channel");
    case ContentsType::program: return QStringLiteral("program");
    case ContentsType::m3u: return QStringLiteral("m3u");
    case ContentsType::none: return QStringLiteral("none");
    }
    return QStringLiteral("none");
}

// Printable form for diagnostic output: "ContentsType.movie".
inline QString toString(ContentsType type)
{
    return QStringLiteral("ContentsType.") + contentsTypeName(type);
}
