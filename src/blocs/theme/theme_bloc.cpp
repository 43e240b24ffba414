/*
 * Builds the theme holder with the default ThemeState and a storage reference taken from the
 * caller or the service registry.
 */
#include "blocs/theme/theme_bloc.h"

#include "repositories/storage/storage_repository.h"
#include "shared/config/service_locator.h"

ThemeBloc::ThemeBloc(QObject *parent) : ThemeBloc(getIt<StorageRepository>(), parent) {}

ThemeBloc::ThemeBloc(StorageRepository &storage, QObject *parent)
    : Bloc(QStringLiteral("ThemeBloc"), ThemeState{}, parent), m_storage(storage)
{
}
