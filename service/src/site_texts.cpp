/*
 * Maps languages to their codes, picks a language from an Accept-Language header and looks texts
 * up by key. Each entry holds one key with its English, French and Spanish text. index() merges
 * the player's word table with the site's own entries into one map built on first use, and text()
 * reads the chosen language from it. format() then fills the single placeholder that some texts
 * carry. An unknown key gives an empty text rather than failing.
 */
#include "site_texts.h"

#include "words.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <unordered_map>

namespace service::site {

namespace {

using words::Entry;

// The site's own texts. Whatever the player names too (its labels for the MAC
// address, the device key, the playlist fields, edit and delete) is taken
// from the player's word table, so a user finds on the site what the player
// showed.
const Entry kTexts[] = {
    {"title", "Vantiro Player Pro playlists", "Playlists de Vantiro Player Pro", "Listas de Vantiro Player Pro"},
    {"sign_in_heading", "Manage your playlists", "Gérez vos playlists", "Gestione sus listas"},
    {"sign_in_intro", "Enter the MAC address and the device key that the player shows on its playlist screen.",
     "Saisissez l'adresse MAC et la clé de l'appareil affichées par le lecteur sur son écran des playlists.",
     "Introduzca la dirección MAC y la clave del dispositivo que el reproductor muestra en su pantalla de listas."},
    {"sign_in", "Sign in", "Se connecter", "Entrar"},
    {"sign_out", "Sign out", "Se déconnecter", "Salir"},
    {"wrong_key", "The MAC address or the device key is wrong.",
     "L'adresse MAC ou la clé de l'appareil est incorrecte.",
     "La dirección MAC o la clave del dispositivo no es correcta."},
    {"bad_mac", "Enter the MAC address as the player shows it, for example 02:AB:CD:EF:12:34.",
     "Saisissez l'adresse MAC telle que le lecteur l'affiche, par exemple 02:AB:CD:EF:12:34.",
     "Introduzca la dirección MAC tal como la muestra el reproductor, por ejemplo 02:AB:CD:EF:12:34."},
    {"bad_key", "The device key is the 6 digits the player shows.",
     "La clé de l'appareil est le nombre de 6 chiffres affiché par le lecteur.",
     "La clave del dispositivo son los 6 dígitos que muestra el reproductor."},
    {"locked", "Too many wrong attempts. Try again in {} min.",
     "Trop de tentatives erronées. Réessayez dans {} min.",
     "Demasiados intentos fallidos. Inténtelo de nuevo en {} min."},
    {"too_fast", "Too many sign-ins from your address. Try again in {} s.",
     "Trop de connexions depuis votre adresse. Réessayez dans {} s.",
     "Demasiados inicios de sesión desde su dirección. Inténtelo de nuevo en {} s."},
    {"session_over", "Your session has ended. Sign in again.", "Votre session a pris fin. Reconnectez-vous.",
     "Su sesión ha terminado. Vuelva a entrar."},
    {"signed_out", "You are signed out.", "Vous êtes déconnecté.", "Ha cerrado la sesión."},
    {"device_heading", "Device {}", "Appareil {}", "Dispositivo {}"},
    {"playlists", "Playlists", "Playlists", "Listas"},
    {"no_playlists", "This device has no playlists yet. Add one below.",
     "Cet appareil n'a pas encore de playlist. Ajoutez-en une ci-dessous.",
     "Este dispositivo aún no tiene listas. Añada una abajo."},
    {"player_hint", "The player takes the changes at its next start, or with Reload on its home screen.",
     "Le lecteur prend les changements à son prochain démarrage, ou avec Recharger sur son écran d'accueil.",
     "El reproductor toma los cambios en su próximo inicio, o con Recargar en su pantalla de inicio."},
    {"kind_m3u", "M3U address", "Adresse M3U", "Dirección M3U"},
    {"kind_xc", "Xtream Codes account", "Compte Xtream Codes", "Cuenta Xtream Codes"},
    {"protected", "Protected", "Protégée", "Protegida"},
    {"protected_hint", "The player hides the address of a protected playlist and does not let it be edited there.",
     "Le lecteur masque l'adresse d'une playlist protégée et ne permet pas de la modifier.",
     "El reproductor oculta la dirección de una lista protegida y no permite editarla allí."},
    {"add_heading", "Add a playlist", "Ajouter une playlist", "Añadir una lista"},
    {"add_m3u", "Add an M3U address", "Ajouter une adresse M3U", "Añadir una dirección M3U"},
    {"add_xc", "Add an Xtream Codes account", "Ajouter un compte Xtream Codes", "Añadir una cuenta Xtream Codes"},
    {"address", "M3U address", "Adresse M3U", "Dirección M3U"},
    {"password_keep", "Leave empty to keep the current password.",
     "Laissez vide pour garder le mot de passe actuel.", "Déjelo vacío para conservar la contraseña actual."},
    {"user_label", "User {}", "Utilisateur {}", "Usuario {}"},
    {"save", "Save", "Enregistrer", "Guardar"},
    {"edit_heading", "Edit playlist", "Modifier la playlist", "Editar lista"},
    {"switch_to_xc", "Make it an Xtream Codes account", "En faire un compte Xtream Codes",
     "Convertirla en una cuenta Xtream Codes"},
    {"switch_to_m3u", "Make it an M3U address", "En faire une adresse M3U", "Convertirla en una dirección M3U"},
    {"delete_heading", "Delete playlist", "Supprimer la playlist", "Eliminar lista"},
    {"delete_question", "Delete the playlist \xE2\x80\x9C{}\xE2\x80\x9D from this device?",
     "Supprimer la playlist \xC2\xAB\xC2\xA0{}\xC2\xA0\xC2\xBB de cet appareil\xC2\xA0?",
     "\xC2\xBF" "Eliminar la lista \xC2\xAB{}\xC2\xBB de este dispositivo?"},
    {"err_name_empty", "Enter a name.", "Saisissez un nom.", "Introduzca un nombre."},
    {"err_name_long", "The name is too long ({} characters at most).", "Le nom est trop long ({} caractères au plus).",
     "El nombre es demasiado largo ({} caracteres como máximo)."},
    {"err_address", "The address must start with http:// or https://.",
     "L'adresse doit commencer par http:// ou https://.", "La dirección debe empezar por http:// o https://."},
    {"err_address_long", "The address is too long.", "L'adresse est trop longue.", "La dirección es demasiado larga."},
    {"err_username", "Enter the user name.", "Saisissez le nom d'utilisateur.", "Introduzca el usuario."},
    {"err_password", "Enter the password.", "Saisissez le mot de passe.", "Introduzca la contraseña."},
    {"err_account_chars", "Spaces and the characters & ? # / cannot be used here.",
     "Les espaces et les caractères & ? # / ne sont pas acceptés ici.",
     "Aquí no se admiten espacios ni los caracteres & ? # /."},
    {"err_full", "This device already has {} playlists, the most it may have.",
     "Cet appareil a déjà {} playlists, le maximum permis.",
     "Este dispositivo ya tiene {} listas, el máximo permitido."},
    {"err_not_found", "This playlist no longer exists.", "Cette playlist n'existe plus.", "Esta lista ya no existe."},
    {"err_form", "This form has expired or did not come from this site. Reload the page and try again.",
     "Ce formulaire a expiré ou ne vient pas de ce site. Rechargez la page et réessayez.",
     "Este formulario ha caducado o no procede de este sitio. Recargue la página e inténtelo de nuevo."},
    {"err_storage", "The change could not be saved. Try again later.",
     "La modification n'a pas pu être enregistrée. Réessayez plus tard.",
     "No se pudo guardar el cambio. Inténtelo más tarde."},
    {"done_added", "Playlist added.", "Playlist ajoutée.", "Lista añadida."},
    {"done_saved", "Playlist saved.", "Playlist enregistrée.", "Lista guardada."},
    {"done_deleted", "Playlist deleted.", "Playlist supprimée.", "Lista eliminada."},
};

// The map stores pointers to the table entries, not copies of the texts, and text() returns those
// pointers directly.
const std::unordered_map<std::string_view, const Entry *> &index()
{
    // Built once, on the first call; since C++11 the initialisation of a function-local static is
    // thread-safe, so concurrent first lookups still build it only once.
    static const auto map = [] {
        std::unordered_map<std::string_view, const Entry *> m;
        for (const Entry &e : words::table())
            m.emplace(e.key, &e);
        for (const Entry &e : kTexts)
            m.insert_or_assign(e.key, &e);
        return m;
    }();
    return map;
}

} // namespace

const char *code(Lang lang)
{
    for (const LangInfo &l : kLanguages)
        if (l.lang == lang)
            return l.code;
    // Reached only for a value that kLanguages does not list.
    return "en";
}

// The match is exact and case-sensitive; on false, `lang` is left untouched.
bool fromCode(std::string_view code, Lang *lang)
{
    for (const LangInfo &l : kLanguages)
        if (code == l.code) {
            *lang = l.lang;
            return true;
        }
    return false;
}

Lang fromAcceptLanguage(std::string_view header)
{
    // Entries come in the user's order of preference; weights are not
    // looked at beyond skipping refused ones (q=0).
    std::size_t pos = 0;
    while (pos < header.size()) {
        // Each comma-separated entry names one language; the last has no comma and runs to the
        // end, and setting pos past the end stops the loop.
        std::size_t end = header.find(',', pos);
        if (end == std::string_view::npos)
            end = header.size();
        std::string_view entry = header.substr(pos, end - pos);
        pos = end + 1;
        const auto semi = entry.find(';');
        // The parameters keep their leading ';', and the tag is everything before it.
        std::string_view params = semi == std::string_view::npos ? std::string_view() : entry.substr(semi);
        std::string_view tag = entry.substr(0, semi);
        // Removes the spaces that follow commas from the front of the tag.
        while (!tag.empty() && tag.front() == ' ')
            tag.remove_prefix(1);
        // Skips an entry refused with q=0: "fr;q=0" is skipped, while "fr;q=0.8" contains "q=0."
        // and is kept.
        if (params.find("q=0") != std::string_view::npos && params.find("q=0.") == std::string_view::npos)
            continue;
        // A new string holds the lowercased copy, since the header view cannot be changed in
        // place.
        std::string primary;
        for (char c : tag.substr(0, tag.find('-')))
            primary += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        Lang lang;
        // Example: "de-DE, fr;q=0.8, en;q=0.5" skips de, which the site lacks, and returns French
        // at its first match; the weights play no part.
        if (fromCode(primary, &lang))
            return lang;
    }
    // An empty header, or one with no known language, gives English.
    return Lang::En;
}

const char *text(Lang lang, std::string_view key)
{
    const auto it = index().find(key);
    // An unknown key gives an empty text, so a missing entry shows as nothing on the page.
    if (it == index().end())
        return "";
    switch (lang) {
    case Lang::Fr:
        return it->second->fr;
    case Lang::Es:
        return it->second->es;
    default:
        // English, and any value not named above.
        return it->second->en;
    }
}

std::string format(const char *pattern, std::string_view value)
{
    std::string out(pattern);
    // Only the first "{}" is replaced: "Device {}" with "02:AB:CD:EF:12:34" gives "Device
    // 02:AB:CD:EF:12:34". A pattern without "{}" comes back unchanged, and the value is inserted
    // as is, so callers escape the result.
    const auto at = out.find("{}");
    if (at != std::string::npos)
        out.replace(at, 2, value);
    return out;
}

} // namespace service::site
