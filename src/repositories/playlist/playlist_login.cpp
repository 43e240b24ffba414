#include "repositories/playlist/playlist_repository.h"
