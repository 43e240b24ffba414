#pragma once

// The state holders the application root knows by name. Each is included once
// its header exists, so the root builds while the holders are being written.
#if __has_include("blocs/localization/localization_bloc.h")
#include "blocs/localization/localization_bloc.h"
#define VANTIRO_HAS_LOCALIZATION_BLOC 1
#endif
#if __has_include("blocs/theme/theme_bloc.h")
#include "blocs/theme/theme_bloc.h"
#define VANTIRO_HAS_THEME_BLOC 1
#endif
#if __has_include("blocs/playlist/playlist_bloc.h")
#include "blocs/playlist/playlist_bloc.h"
#define VANTIRO_HAS_PLAY_LIST_BLOC 1
#endif
#if __has_include("blocs/episods/episods_bloc.h")
#include "blocs/episods/episods_bloc.h"
#define VANTIRO_HAS_EPISODS_BLOC 1
#endif
#if __has_include("blocs/user/user_bloc.h")
#include "blocs/user/user_bloc.h"
#define VANTIRO_HAS_USER_BLOC 1
#endif
#if __has_include("blocs/content/content_bloc.h")
#include "blocs/content/content_bloc.h"
#define VANTIRO_HAS_CONTENT_BLOC 1
#endif
