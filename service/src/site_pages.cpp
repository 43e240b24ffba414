/*
 * Builds each page of the site as a Site member. Each one assembles its main part from the
 * site_html helpers, wraps it with page() in the visit's language and sets it as the UTF-8 HTML
 * body of the response. The Visit supplies the language and the cookies; on signed-in pages it
 * also supplies the session, whose form token goes into every form those pages post. The sign-in
 * page instead uses its own token kept in a cookie. The third argument to page() is where the
 * language links lead, so switching language reloads the same page. devicePage reads the device's
 * playlists once and uses them both for the cards and to decide which add form starts open.
 */
#include "site.h"

#include "playlist_address.h"
#include "secure_random.h"
#include "site_form.h"
#include "site_html.h"

#include <httplib.h>

// The pages as HTML: sign-in, the device's playlists, the edit form, the
// delete question and the short message pages.
namespace service {

using site::escape;
using site::hiddenToken;
using site::input;
using site::Lang;
using site::notice;
using site::page;
using site::playlistFields;

namespace {

// The device's playlists, each a card with its Edit and Delete links.
void playlistCards(std::string &main, Lang lang, const std::vector<Playlist> &lists)
{
    // A device without playlists gets a sentence in place of an empty list.
    if (lists.empty()) {
        main += "<p class=\"empty\">";
        main += escape(site::text(lang, "no_playlists"));
        main += "</p>\n";
    } else {
        main += "<ul class=\"playlists\">\n";
        for (const Playlist &p : lists) {
            // The kind shown is judged from the address through splitXtream, not from the stored
            // type; when it yields an account, its user name is shown too.
            const auto account = address::splitXtream(p.url);
            const std::string id = std::to_string(p.id);
            main += "<li class=\"card\" id=\"playlist-" + id + "\">\n<div class=\"title\"><span class=\"name\">";
            main += escape(p.name);
            main += "</span>";
            if (p.isProtected) {
                main += " <span class=\"badge\">";
                main += escape(site::text(lang, "protected"));
                main += "</span>";
            }
            main += "</div>\n<div class=\"meta\">";
            main += escape(site::text(lang, account ? "kind_xc" : "kind_m3u"));
            if (account) {
                main += " &middot; ";
                main += escape(site::format(site::text(lang, "user_label"), account->username));
            }
            main += "</div>\n<div class=\"address\">";
            // Only the masked form of the address is put on the page.
            main += escape(address::masked(p.url));
            // The id is digits from std::to_string, so it goes into the link unescaped.
            main += "</div>\n<div class=\"actions\"><a class=\"button\" href=\"/edit?id=" + id + "\">";
            main += escape(site::text(lang, "edit"));
            main += "</a><a class=\"button danger\" href=\"/delete?id=" + id + "\">";
            main += escape(site::text(lang, "delete"));
            main += "</a></div>\n</li>\n";
        }
        main += "</ul>\n";
    }
}

// The two add forms, M3U and Xtream Codes. The one whose post failed opens
// (with what was typed), else the M3U one on a device without playlists.
void addForms(std::string &main, Lang lang, const std::string &formToken, bool emptyDevice,
              const Site::Form *failedAdd)
{
    // Writes the M3U form first, then the Xtream Codes one.
    for (const bool xtream : {false, true}) {
        Site::Form empty;
        empty.xtream = xtream;
        const bool failedHere = failedAdd && failedAdd->xtream == xtream;
        const Site::Form &form = failedHere ? *failedAdd : empty;
        main += "<details id=\"add-";
        main += xtream ? "xc" : "m3u";
        main += "\"";
        // Example: with no failed post and no playlists, only the M3U form opens. After a failed
        // Xtream Codes post, only that one opens, whatever the device holds.
        if (failedHere || (!failedAdd && !xtream && emptyDevice))
            main += " open";
        main += "><summary>";
        main += escape(site::text(lang, xtream ? "add_xc" : "add_m3u"));
        main += "</summary>\n<form method=\"post\" action=\"/add\" class=\"stack\">\n";
        hiddenToken(main, formToken);
        playlistFields(main, lang, xtream ? "xc" : "m3u", form);
        main += "<button type=\"submit\">";
        main += escape(site::text(lang, "add_playlist"));
        main += "</button>\n</form>\n</details>\n";
    }
}

} // namespace

void Site::messagePage(httplib::Response &res, const Visit &v, int status, const char *textKey)
{
    std::string main = "<section class=\"panel\">\n";
    // The message text is shown as an alert, whatever the status.
    notice(main, site::text(v.lang, textKey), true);
    main += "<p><a class=\"button\" href=\"/\">";
    main += escape(site::text(v.lang, "back"));
    main += "</a></p>\n</section>\n";
    res.status = status;
    res.set_content(page(v.lang, site::text(v.lang, "title"), "/", main), "text/html; charset=utf-8");
}

void Site::signInPage(httplib::Response &res, const Visit &v, const std::string &mac, const std::string &message,
                      bool isError)
{
    // The form's token is kept in a cookie of its own and compared on
    // sign-in: another site cannot post this form with a key it guesses.
    std::string loginToken = v.cookies.count(kLoginCookie) ? v.cookies.at(kLoginCookie) : std::string();
    // A cookie token of any length other than 64 is replaced by a new randomToken(32) and sent
    // back in Set-Cookie, so the form and the cookie carry the same token.
    if (loginToken.size() != 64) {
        loginToken = randomToken(32);
        res.set_header("Set-Cookie", cookie(kLoginCookie, loginToken, -1));
    }
    std::string main = "<section class=\"panel\">\n<h1>";
    main += escape(site::text(v.lang, "sign_in_heading"));
    main += "</h1>\n<p>";
    main += escape(site::text(v.lang, "sign_in_intro"));
    main += "</p>\n";
    notice(main, message, isError);
    main += "<form method=\"post\" action=\"/login\" class=\"stack\">\n";
    hiddenToken(main, loginToken);
    // No field errors are passed here; the MAC field is filled in with what was given.
    input(main, {"mac", "mac", site::text(v.lang, "mac_address"), mac, "text",
                 "autocomplete=\"username\" autocapitalize=\"characters\" spellcheck=\"false\" "
                 "placeholder=\"02:AB:CD:EF:12:34\" required"},
          {});
    // The key is never filled in; when the MAC is already known, the key field takes the focus.
    input(main, {"key", "key", site::text(v.lang, "device_key"), std::string(), "password",
                 "inputmode=\"numeric\" autocomplete=\"current-password\" maxlength=\"6\" required"
                 + std::string(mac.empty() ? "" : " autofocus")},
          {});
    main += "<button type=\"submit\">";
    main += escape(site::text(v.lang, "sign_in"));
    main += "</button>\n</form>\n</section>\n";
    // The language links keep the MAC, so "/?mac=02:AB:CD:EF:12:34" leads to
    // "/?mac=02:AB:CD:EF:12:34&lang=es"; page() escapes the whole link.
    res.set_content(page(v.lang, site::text(v.lang, "title"), mac.empty() ? "/" : "/?mac=" + mac, main),
                    "text/html; charset=utf-8");
}

void Site::devicePage(httplib::Response &res, const Visit &v, const std::string &message, const Form *failedAdd)
{
    // Read once: the same list gives the cards and, when it is empty, opens the M3U add form.
    const std::vector<Playlist> lists = m_store.playlists(v.session->deviceRow);
    const Lang lang = v.lang;
    std::string main = "<section class=\"panel device\">\n<h1>";
    main += escape(site::format(site::text(lang, "device_heading"), v.session->macAddress));
    main += "</h1>\n<form method=\"post\" action=\"/logout\" class=\"inline\">\n";
    hiddenToken(main, v.session->formToken);
    main += "<button type=\"submit\" class=\"secondary\">";
    main += escape(site::text(lang, "sign_out"));
    main += "</button></form>\n</section>\n";
    // The message here is shown as a status, not as an alert.
    notice(main, message, false);

    main += "<section class=\"panel\">\n<h2>";
    main += escape(site::text(lang, "playlists"));
    main += "</h2>\n<p class=\"hint\">";
    main += escape(site::text(lang, "player_hint"));
    main += "</p>\n";
    playlistCards(main, lang, lists);
    main += "</section>\n";

    main += "<section class=\"panel\">\n<h2>";
    main += escape(site::text(lang, "add_heading"));
    main += "</h2>\n";
    addForms(main, lang, v.session->formToken, lists.empty(), failedAdd);
    main += "</section>\n";
    res.set_content(page(lang, site::text(lang, "title"), "/", main), "text/html; charset=utf-8");
}

void Site::editForm(httplib::Response &res, const Visit &v, const Playlist &p, const Form &form)
{
    const Lang lang = v.lang;
    const std::string id = std::to_string(p.id);
    std::string main = "<section class=\"panel\">\n<h1>";
    main += escape(site::text(lang, "edit_heading"));
    main += "</h1>\n<p class=\"meta\">";
    main += escape(site::text(lang, form.xtream ? "kind_xc" : "kind_m3u"));
    // Links to the same playlist with the other kind; for example, id 7 shown as Xtream Codes
    // links to "/edit?id=7&kind=m3u". The & is written as &amp; because this string goes into the
    // page as is.
    main += " &middot; <a href=\"/edit?id=" + id + "&amp;kind=" + (form.xtream ? "m3u" : "xc") + "\">";
    main += escape(site::text(lang, form.xtream ? "switch_to_m3u" : "switch_to_xc"));
    main += "</a></p>\n<form method=\"post\" action=\"/edit\" class=\"stack\">\n";
    hiddenToken(main, v.session->formToken);
    // The id is posted back in a hidden field so the save knows which playlist it changes.
    main += "<input type=\"hidden\" name=\"id\" value=\"" + id + "\">\n";
    // The "edit" prefix keeps these field ids apart from those of the add forms.
    playlistFields(main, lang, "edit", form);
    main += "<div class=\"actions\"><button type=\"submit\">";
    main += escape(site::text(lang, "save"));
    main += "</button><a class=\"button secondary\" href=\"/\">";
    main += escape(site::text(lang, "cancel"));
    main += "</a></div>\n</form>\n</section>\n";
    res.set_content(page(lang, site::text(lang, "edit_heading"), "/edit?id=" + id, main),
                    "text/html; charset=utf-8");
}

void Site::deleteQuestion(httplib::Response &res, const Visit &v, const Playlist &p)
{
    const Lang lang = v.lang;
    std::string main = "<section class=\"panel\">\n<h1>";
    main += escape(site::text(lang, "delete_heading"));
    main += "</h1>\n<p>";
    // The name is put into the question first, and the whole sentence is escaped afterwards.
    main += escape(site::format(site::text(lang, "delete_question"), p.name));
    main += "</p>\n<form method=\"post\" action=\"/delete\" class=\"actions\">\n";
    hiddenToken(main, v.session->formToken);
    main += "<input type=\"hidden\" name=\"id\" value=\"" + std::to_string(p.id) + "\">\n";
    main += "<button type=\"submit\" class=\"danger\">";
    main += escape(site::text(lang, "delete"));
    main += "</button><a class=\"button secondary\" href=\"/\">";
    main += escape(site::text(lang, "cancel"));
    main += "</a>\n</form>\n</section>\n";
    res.set_content(page(lang, site::text(lang, "delete_heading"), "/delete?id=" + std::to_string(p.id), main),
                    "text/html; charset=utf-8");
}

} // namespace service
