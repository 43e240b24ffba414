/*
 * Gathers the libmpv property, option and command names as constants, so that each string is spelt
 * in one place. The groups cover playback state, track selection, subtitle styling, HTTP request
 * options and commands.
 */
#pragma once

// libmpv property, option and command names used by the engine, in one place.
namespace MpvNames {

inline constexpr const char *pause = "pause";
inline constexpr const char *timePos = "time-pos";
inline constexpr const char *duration = "duration";
inline constexpr const char *volume = "volume";
inline constexpr const char *volumeMax = "volume-max";
inline constexpr const char *pausedForCache = "paused-for-cache";
inline constexpr const char *trackList = "track-list";
// The audio, subtitle and video tracks are selected by their track id.
inline constexpr const char *audioId = "aid";
inline constexpr const char *subtitleId = "sid";
inline constexpr const char *videoId = "vid";
inline constexpr const char *demuxerCacheTime = "demuxer-cache-time";
inline constexpr const char *seekable = "seekable";
inline constexpr const char *eofReached = "eof-reached";

// Subtitle styling options, set on the handle rather than read back as state.
inline constexpr const char *subFontSize = "sub-font-size";
inline constexpr const char *subColor = "sub-color";
inline constexpr const char *subBackColor = "sub-back-color";
inline constexpr const char *subBorderSize = "sub-border-size";
inline constexpr const char *subVisibility = "sub-visibility";
inline constexpr const char *subMarginX = "sub-margin-x";
inline constexpr const char *subMarginY = "sub-margin-y";
inline constexpr const char *subAlignY = "sub-align-y";
inline constexpr const char *subFont = "sub-font";

// Options sent with network requests for streamed media.
inline constexpr const char *userAgent = "user-agent";
inline constexpr const char *referrer = "referrer";
inline constexpr const char *httpHeaderFields = "http-header-fields";

// Command names, used as the first word of a command rather than as a property.
inline constexpr const char *cmdLoadfile = "loadfile";
inline constexpr const char *cmdSeek = "seek";
inline constexpr const char *cmdStop = "stop";

} // namespace MpvNames
