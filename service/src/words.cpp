/*
 * Holds the interface strings of the device service as one table: each entry has a key plus an
 * English, a French and a Spanish text. languagesJson renders that table once into a JSON array
 * with one object per language. table() is the single source of the words. languagesJson walks the
 * table three times, once per language and in table order, and keeps the text for the rest of the
 * process. Both functions return references to function-local statics that are built on the first
 * call and never change afterwards.
 */
#include "words.h"

#include "json_writer.h"

namespace words {

// Built on the first call, since function-local static initialization runs once and is serialized
// by the language, and then handed out by reference. Each Entry holds four pointers to string
// literals, so the vector owns no text of its own. The order of the entries here is the order in
// which the words appear in every language object of languagesJson.
const std::vector<Entry> &table()
{
    // Keys keep the spelling the player looks them up with.
    static const std::vector<Entry> entries = {
        {"_12_hour_format", "12 hour format", "Format 12 heures", "Formato de 12 horas"},
        {"_24_hour_format", "24 hour format", "Format 24 heures", "Formato de 24 horas"},
        {"account", "Account", "Compte", "Cuenta"},
        {"add_m3u_url", "Add M3U Url", "Ajouter une URL M3U", "Añadir URL M3U"},
        {"add_playlist", "Add Playlist", "Ajouter une playlist", "Añadir lista"},
        {"add_to_favorite", "Add to Favorite", "Ajouter aux favoris", "Añadir a favoritos"},
        {"all", "All", "Tout", "Todo"},
        {"audio_track", "Audio Track", "Piste audio", "Pista de audio"},
        {"auto", "Auto", "Auto", "Auto"},
        {"automatic", "Automatic", "Automatique", "Automático"},
        {"back", "Back", "Retour", "Atrás"},
        {"cancel", "Cancel", "Annuler", "Cancelar"},
        {"catch_up", "Catch Up", "Replay", "Catch-up"},
        {"change_language", "Change Language", "Changer de langue", "Cambiar idioma"},
        {"change_layout", "Change Layout", "Changer la disposition", "Cambiar diseño"},
        {"change_playlist", "Change Playlist", "Changer de playlist", "Cambiar lista"},
        {"channels", "Channels", "Chaînes", "Canales"},
        {"clear_channel_title", "Select channel names that you want to clear.",
         "Sélectionnez les chaînes à effacer.", "Seleccione los canales que desea borrar."},
        {"clear_movie_title", "Select movie names that you want to clear.",
         "Sélectionnez les films à effacer.", "Seleccione las películas que desea borrar."},
        {"clear_series_title", "Select series names that you want to clear.",
         "Sélectionnez les séries à effacer.", "Seleccione las series que desea borrar."},
        {"confirm_password", "Confirm Password", "Confirmer le mot de passe", "Confirmar contraseña"},
        {"connect", "Connect", "Connecter", "Conectar"},
        {"connected", "Connected", "Connecté", "Conectado"},
        {"continue_watching", "Resume to Watch", "Reprendre la lecture", "Continuar viendo"},
        {"current_password_does_not_match", "Current password does not match",
         "Le mot de passe actuel ne correspond pas", "La contraseña actual no coincide"},
        {"current_password_is_required", "Please enter your current password",
         "Veuillez saisir votre mot de passe actuel", "Introduzca su contraseña actual"},
        {"default", "Default", "Par défaut", "Predeterminado"},
        {"delelte_playlist", "Delete Playlist", "Supprimer la playlist", "Eliminar lista"},
        {"delete", "Delete", "Supprimer", "Eliminar"},
        {"device_key", "Device Key", "Clé de l'appareil", "Clave del dispositivo"},
        {"edit", "Edit", "Modifier", "Editar"},
        {"enable_subtitles", "Enable Subtitle", "Activer les sous-titres", "Activar subtítulos"},
        {"enter_m3u", "Enter M3U", "Saisir l'URL M3U", "Introducir M3U"},
        {"exit", "Exit", "Quitter", "Salir"},
        {"favorite", "Favorite", "Favori", "Favorito"},
        {"favorites", "Favorites", "Favoris", "Favoritos"},
        {"find_moive", "Find Movie", "Trouver un film", "Buscar película"},
        {"grid_layout", "Grid Layout", "Grille", "Cuadrícula"},
        {"home", "Home", "Accueil", "Inicio"},
        {"list_layout", "List Layout", "Liste", "Lista"},
        {"live", "Live", "Direct", "En directo"},
        {"live_sort", "Live Channel Sort", "Tri des chaînes", "Orden de canales"},
        {"live_tv", "Live TV", "TV en direct", "TV en directo"},
        {"mac_address", "Mac Address", "Adresse MAC", "Dirección MAC"},
        {"movies", "Movies", "Films", "Películas"},
        {"new_password", "Password", "Nouveau mot de passe", "Nueva contraseña"},
        {"new_password_is_required", "Please enter a new password",
         "Veuillez saisir un nouveau mot de passe", "Introduzca una nueva contraseña"},
        {"no_audio_track_exists", "No audio track exists", "Aucune piste audio", "No hay pistas de audio"},
        {"no_subtitles_exists", "No subtitles exist", "Aucun sous-titre", "No hay subtítulos"},
        {"off", "Off", "Désactivé", "Desactivado"},
        {"ok", "OK", "OK", "Aceptar"},
        {"parent_account_password_changed", "Your parent account password changed successfully",
         "Le mot de passe du contrôle parental a été modifié",
         "La contraseña del control parental se ha cambiado"},
        {"parent_control", "Parental Control", "Contrôle parental", "Control parental"},
        {"password", "Password", "Mot de passe", "Contraseña"},
        {"password_confirm_is_required", "Please confirm the password",
         "Veuillez confirmer le mot de passe", "Confirme la contraseña"},
        {"password_not_match", "Password does not match", "Les mots de passe ne correspondent pas",
         "Las contraseñas no coinciden"},
        {"playlist", "Playlist", "Playlist", "Lista"},
        {"playlist_expire_date", "Playlist Expiry Date", "Date d'expiration de la playlist",
         "Fecha de caducidad de la lista"},
        {"playlist_name", "Playlist Name", "Nom de la playlist", "Nombre de la lista"},
        {"playlsit_description",
         "Vantiro PLAYER Pro is a general media player and it doesn't include any content.",
         "Vantiro PLAYER Pro est un lecteur multimédia et ne contient aucun contenu.",
         "Vantiro PLAYER Pro es un reproductor multimedia y no incluye ningún contenido."},
        {"playlsit_title", "Vantiro PLAYER Pro doesn't sell playlists or subscriptions",
         "Vantiro PLAYER Pro ne vend ni playlists ni abonnements",
         "Vantiro PLAYER Pro no vende listas ni suscripciones"},
        {"recently_viewed", "Recently Viewed", "Vus récemment", "Vistos recientemente"},
        {"reload", "Reload", "Recharger", "Recargar"},
        {"remove_favorites", "Remove from Favorites", "Retirer des favoris", "Quitar de favoritos"},
        {"resume_to_watch", "Resume to Watch", "Reprendre la lecture", "Continuar viendo"},
        {"search", "Search", "Rechercher", "Buscar"},
        {"season", "Season", "Saison", "Temporada"},
        {"select_all", "Select All", "Tout sélectionner", "Seleccionar todo"},
        {"select_categories_you_want_to_hide", "Select Categories you want to hide",
         "Sélectionnez les catégories à masquer", "Seleccione las categorías que desea ocultar"},
        {"series", "Series", "Séries", "Series"},
        {"settings", "Settings", "Paramètres", "Ajustes"},
        {"str_edit_playlist", "Edit Playlist", "Modifier la playlist", "Editar lista"},
        {"str_update_playlist", "Update Playlist", "Mettre à jour la playlist", "Actualizar lista"},
        {"stream_format", "Stream Format", "Format du flux", "Formato de emisión"},
        {"subtitel_background", "Subtitle Background", "Fond des sous-titres", "Fondo de subtítulos"},
        {"subtitel_color", "Subtitle Color", "Couleur des sous-titres", "Color de subtítulos"},
        {"subtitel_size", "Subtitle Size", "Taille des sous-titres", "Tamaño de subtítulos"},
        {"subtitle", "Subtitle", "Sous-titres", "Subtítulos"},
        {"subtitle_settings", "Subtitle Settings", "Réglages des sous-titres", "Ajustes de subtítulos"},
        {"time_format", "Time Format", "Format de l'heure", "Formato de hora"},
        {"trailer", "Trailer", "Bande-annonce", "Tráiler"},
        {"unselect_all", "Unselect All", "Tout désélectionner", "Deseleccionar todo"},
        {"url_post", "URL + Port", "URL + port", "URL + puerto"},
        {"user_name", "Username", "Nom d'utilisateur", "Usuario"},
        {"watch_now", "Watch Now", "Regarder", "Ver ahora"},
        {"watch_season", "Watch Season", "Regarder la saison", "Ver temporada"},
        {"xtream_code_api", "XTREAM-CODES-API", "API XTREAM-CODES", "API XTREAM-CODES"},
        // Further keys some screens look up.
        {"auto_update_2days", "Auto-Update Live, Movie & Series after 2 days",
         "Mise à jour automatique tous les 2 jours", "Actualización automática cada 2 días"},
        {"auto_update_everyday", "Auto-Update Live, Movie & Series everyday",
         "Mise à jour automatique chaque jour", "Actualización automática diaria"},
        {"auto_update_everytime", "Auto-Update Live, Movie & Series everytime",
         "Mise à jour automatique à chaque ouverture", "Actualización automática siempre"},
        {"clear_history_channels", "Clear History Channels", "Effacer l'historique des chaînes",
         "Borrar historial de canales"},
        {"clear_history_movies", "Clear History Movies", "Effacer l'historique des films",
         "Borrar historial de películas"},
        {"clear_history_sereis", "Clear History Series", "Effacer l'historique des séries",
         "Borrar historial de series"},
        {"hide_live_category", "Hide Live Categories", "Masquer des catégories de chaînes",
         "Ocultar categorías de canales"},
        {"hide_series_category", "Hide Series Categories", "Masquer des catégories de séries",
         "Ocultar categorías de series"},
        {"hide_vod_category", "Hide Vod Categories", "Masquer des catégories de films",
         "Ocultar categorías de películas"},
        {"live_stream_format", "Live Stream Format", "Format du direct", "Formato de directo"},
        {"a-z", "A-Z", "A-Z", "A-Z"},
        {"z-a", "Z-A", "Z-A", "Z-A"},
    };
    // The same vector comes back on every call, so references to it and the Entry pointers stay
    // valid for the whole run.
    return entries;
}

// Returns the cached language list; only the first call pays for building it, and later calls just
// read the static.
const std::string &languagesJson()
{
    // An immediately invoked lambda gives the static its value exactly once, even when several
    // threads call at the same time, because the language serializes the initialization of local
    // statics.
    static const std::string json = [] {
        std::string out;
        // The writer appends straight into `out`, which the lambda returns once the array is
        // closed.
        JsonWriter w(out, false);
        // column picks which text of an Entry a language uses: 0 takes the English text, 1 the
        // French, and any other value the Spanish.
        struct Lang {
            const char *code;
            const char *name;
            int column;
        };
        // Three languages, so the result is an array of exactly three objects, in the order en,
        // fr, es.
        const Lang langs[] = {{"en", "English", 0}, {"fr", "Français", 1}, {"es", "Español", 2}};
        w.beginArray();
        for (const Lang &l : langs) {
            // Each language becomes an object with "code", "name" and a nested "words" object;
            // key("words") names the object that the inner loop fills. The calls chain, each
            // returning the writer.
            w.beginObject().kv("code", l.code).kv("name", l.name).key("words").beginObject();
            // Adds one member per table entry, keyed by Entry::key, so every words object has as
            // many members as the table has entries. For example, the entry for "all" yields
            // "all": "Tout" in the fr object.
            for (const Entry &e : table())
                w.kv(e.key, l.column == 0 ? e.en : l.column == 1 ? e.fr : e.es);
            // The first endObject closes words and the second closes the language object. Both
            // must run before the next language starts, or the next object would be written inside
            // this one.
            w.endObject().endObject();
        }
        // Closing the outer array completes the text; nothing is written after it.
        w.endArray();
        // The finished text becomes the value of the static; `out` is a local of the lambda and
        // goes away with it.
        return out;
    }();
    // A reference to the static, valid for the rest of the run.
    return json;
}

} // namespace words
