#pragma once

// Every key the program stores, in one place.
namespace StorageKeys {

// Names of the stores.
inline constexpr const char *coreStoreName = "hive-vantiro-box";

// Core store.
inline constexpr const char *windowsDeviceId = "windows-device-id";
inline constexpr const char *macAddress = "mac-address";
// The last answer of the device service that was understood (JSON text of its
// payload): the device goes on with it while the service cannot be reached.
inline constexpr const char *deviceAnswer = "device-answer";
inline constexpr const char *languages = "languages";
inline constexpr const char *languageCode = "language-code";
inline constexpr const char *recentPlaylistId = "recent-playlist-id";
inline constexpr const char *contentCategoryViewMode = "content-category-view-mode";
inline constexpr const char *sortChannelType = "sort-channel-type";
inline constexpr const char *streamFormat = "stream-format";
inline constexpr const char *timeFormat = "time-format";
inline constexpr const char *contentUpdatePeriod = "content-update-period";
inline constexpr const char *savedContentUpdateDate = "saved-content-update-date";
inline constexpr const char *subtitleEnabled = "subtitle-enabled";
inline constexpr const char *subtitleSize = "subtitle-size";
inline constexpr const char *subtitleColor = "subtitle-color";
inline constexpr const char *subtitleBackgroundColor = "subtitle-background-color";
inline constexpr const char *lockCode = "lock-code";
// Random salt (Base64) of the PIN hashes of this installation.
inline constexpr const char *lockCodeSalt = "lock-code-salt";
// Hours every programme guide is moved by (half hours from -12 to 14).
inline constexpr const char *guideShift = "guide-shift";
// Guide addresses the user added to a playlist: "guide-sources-<digest of
// the playlist's address>", one address per line.
inline constexpr const char *guideSources = "guide-sources";
// Largest provider answer taken, in MiB (absent: a generous default).
inline constexpr const char *maxAnswerSize = "max-answer-size";

// Per-playlist store: history lists (entries joined by ",").
inline constexpr const char *watchedMovies = "watched-movies";
inline constexpr const char *watchedSeries = "watched-series";
inline constexpr const char *watchedChannels = "watched-channels";
inline constexpr const char *watchedEpisods = "watched-episods";
inline constexpr const char *favoriteMovies = "favorite-movies";
inline constexpr const char *favoriteSeries = "favorite-series";
inline constexpr const char *favoriteChannels = "favorite-channels";
inline constexpr const char *favoriteEpisods = "favorite-episods";
inline constexpr const char *continueWatchMovies = "continue-watch-movies";
inline constexpr const char *continueWatchEpisods = "continue-watch-episods";
inline constexpr const char *lockedChannels = "locked-channels";
// What the address turned out to be at its last login: "xc" (a panel) or
// "general" (a plain list); used while the provider cannot be reached.
inline constexpr const char *playlistType = "playlist-type";

// Per-playlist store: cached catalogue.
inline constexpr const char *savedMovieCategories = "saved-movie-categories";
inline constexpr const char *savedSeriesCategories = "saved-series-categories";
inline constexpr const char *savedChannelCategories = "saved-channel-categories";
inline constexpr const char *savedMovies = "saved-movies";
inline constexpr const char *savedSeries = "saved-series";
inline constexpr const char *savedChannels = "saved-channels";
inline constexpr const char *savedM3uData = "saved-m3u-data";
// The matched part of the playlist's XMLTV guides, gzip-compressed, in Base64.
inline constexpr const char *savedM3uGuide = "saved-m3u-guide";

} // namespace StorageKeys
