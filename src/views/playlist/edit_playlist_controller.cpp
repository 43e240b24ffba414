/*
 * Backs the playlist edit form. setPlaylist loads a playlist map into the inputs, splitting an
 * Xtream Codes address into its parts. Inputs are marked invalid only after the first save
 * attempt. save() builds the address with playlistUrl() and starts runSave, which awaits
 * OpeningFlow's editPlaylist, shows the notice, and calls finishSave() if the controller still
 * exists. finishSave() stores the guide addresses under the sent address and requests closing on
 * success. m_saving refuses a second save until then.
 */
#include "views/playlist/edit_playlist_controller.h"

#include "repositories/content/m3u/guide_sources.h"
#include "repositories/storage/storage_repository.h"

#include <QCoroTask>
#include <QUrl>
#include <QUrlQuery>

#include "blocs/bloc_context.h"
#include "blocs/playlist/opening_flow.h"
#include "repositories/util/util_repository.h"
#include "shared/config/service_locator.h"
#include "shared/navigation/dialog_host.h"
#include "views/app/my_app.h"

namespace {

// Both marks where the server ends and is skipped to reach the query.
const QString kGetPhp = QStringLiteral("/get.php?");

QString encoded(const QString &value)
{
    // Encodes the value's UTF-8 bytes, leaving unreserved characters as they are: "a&b" becomes
    // "a%26b".
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// Runs apart from the screen: the answer may come after it has closed.
QCoro::Task<> runSave(QPointer<EditPlaylistController> screen, QPointer<BlocContext> place,
                      QString id, QString name, QString url, QString type)
{
    // An empty id means a new playlist; it only picks the notice wording.
    const bool adding = id.isEmpty();
    bool ok = false;
    // With the context gone nothing is sent and the failure notice is shown.
    if (place) {
        QCoro::Task<bool> editing = place->read<OpeningFlow>().editPlaylist(id, name, url, type);
        ok = co_await editing;
    }
    auto &dialogs = DialogHost::instance();
    // The busy indicator is hidden even when the screen has already closed.
    dialogs.showProgressing(false);
    if (ok)
        dialogs.showToast(adding ? UtilRepository::getText(QStringLiteral("success_add_playlist"),
                                                           QStringLiteral("Success to add playlist"))
                                 : UtilRepository::getText(QStringLiteral("success_edit_playlist"),
                                                           QStringLiteral("Success to edit playlist")));
    else
        dialogs.showToast(adding ? UtilRepository::getText(QStringLiteral("failed_add_playlist"),
                                                           QStringLiteral("Failed to add  playlist"))
                                 : UtilRepository::getText(QStringLiteral("failed_edit_playlist"),
                                                           QStringLiteral("Failed to edit  playlist")));
    // If the screen is gone, no guide addresses are written and no signals are sent.
    if (screen)
        screen->finishSave(ok);
}

// Screens under test may run without the services.
bool hasServices()
{
    return ServiceLocator::instance().isRegistered<StorageRepository>();
}

} // namespace

EditPlaylistController::EditPlaylistController(QObject *parent) : QObject(parent)
{
    if (MyApp *app = MyApp::instance())
        m_context = &app->context();
}

std::optional<EditPlaylistController::XtreamParts> EditPlaylistController::splitXtream(const QString &url)
{
    // Quick rejection only; the loop below still requires keys that are exactly "username" and
    // "password".
    if (!url.contains(QLatin1String("username=")) || !url.contains(QLatin1String("password=")))
        return std::nullopt;
    const qsizetype at = url.indexOf(kGetPhp);
    if (at < 0)
        return std::nullopt;
    XtreamParts parts;
    parts.server = url.left(at);
    // Query values are read as the address carries them: a "+" stays a "+".
    const QString query = url.mid(at + kGetPhp.size());
    QStringList others;
    bool haveUser = false, havePassword = false;
    // A pair with no "=" is taken whole as a key with an empty value. Empty pairs, such as those
    // from "&&", are dropped. A repeated username or password after the first is kept among the
    // other values.
    for (const QString &pair : query.split(QLatin1Char('&'))) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        const QString key = eq < 0 ? pair : pair.left(eq);
        const QString value = eq < 0 ? QString() : QUrl::fromPercentEncoding(pair.mid(eq + 1).toUtf8());
        if (key == QLatin1String("username") && !haveUser) {
            parts.username = value;
            haveUser = true;
        } else if (key == QLatin1String("password") && !havePassword) {
            parts.password = value;
            havePassword = true;
        } else if (!pair.isEmpty()) {
            others << pair;
        }
    }
    // A "myusername=" alone passes the quick check above but fails here.
    if (!haveUser || !havePassword)
        return std::nullopt;
    parts.otherQuery = others.join(QLatin1Char('&'));
    return parts;
}

QString EditPlaylistController::xtreamUrl(const QString &server, const QString &username,
                                          const QString &password, const QString &otherQuery)
{
    // otherQuery is appended unchanged, since splitXtream kept it undecoded.
    QString url = server + QStringLiteral("/get.php?username=") + encoded(username)
                  + QStringLiteral("&password=") + encoded(password);
    if (!otherQuery.isEmpty())
        url += QLatin1Char('&') + otherQuery;
    return url;
}

void EditPlaylistController::setPlaylist(const QVariantMap &playlist)
{
    m_playlist = playlist;
    m_name = playlist.value(QStringLiteral("title")).toString();
    const QString url = playlist.value(QStringLiteral("url")).toString();
    const auto parts = splitXtream(url);
    // Any address that does not split opens in M3U mode, with the whole address as the address
    // input.
    m_m3u = !parts;
    m_address = parts ? parts->server : url;
    m_username = parts ? parts->username : QString();
    m_password = parts ? parts->password : QString();
    m_otherQuery = parts ? parts->otherQuery : QString();
    m_guideUrls.clear();
    // Guide addresses are stored per playlist address and shown space-separated.
    if (!url.isEmpty() && hasServices())
        m_guideUrls = GuideSources::read(getIt<StorageRepository>(), url).join(QLatin1Char(' '));
    emit playlistChanged();
    emit m3uModeChanged();
    emit inputsChanged();
}

void EditPlaylistController::setM3uMode(bool on)
{
    if (m_m3u == on)
        return;
    m_m3u = on;
    emit m3uModeChanged();
    emit inputsChanged(); // the marks depend on the mode
}

bool EditPlaylistController::isInvalid(const QString &input) const
{
    // Before the first save attempt nothing is marked, so isComplete() also passes then.
    if (!m_validated)
        return false;
    const auto empty = [](const QString &text) { return text.trimmed().isEmpty(); };
    if (input == QLatin1String("name"))
        return empty(m_name);
    if (input == QLatin1String("address"))
        return empty(m_address);
    // Checked in both modes, because guide addresses belong to either kind of playlist.
    if (input == QLatin1String("guideUrls")) {
        bool ok = true;
        GuideSources::parse(m_guideUrls, &ok);
        return !ok;
    }
    // In M3U mode the user name and password are hidden, so they are never marked.
    if (m_m3u)
        return false;
    if (input == QLatin1String("username"))
        return empty(m_username);
    if (input == QLatin1String("password"))
        return empty(m_password);
    return false;
}

bool EditPlaylistController::isComplete() const
{
    // Relies on save() having turned validation on first; otherwise every input passes.
    for (const char *input : {"name", "address", "username", "password", "guideUrls"})
        if (isInvalid(QLatin1String(input)))
            return false;
    return true;
}

QString EditPlaylistController::playlistUrl() const
{
    return m_m3u ? m_address : xtreamUrl(m_address, m_username, m_password, m_otherQuery);
}

QString EditPlaylistController::playlistType() const
{
    return m_m3u ? QStringLiteral("general") : QStringLiteral("xc");
}

bool EditPlaylistController::save()
{
    // The first attempt turns the red marks on for good and tells the bindings to reread them.
    if (!m_validated) {
        m_validated = true;
        emit validatedChanged();
        emit inputsChanged();
    }
    // Returns false without sending while a save is running or any input is invalid.
    if (m_saving || !isComplete())
        return false;
    m_saving = true;
    // Remembers the address that was sent, so finishSave() stores the guides under it even if the
    // inputs change meanwhile.
    m_savedUrl = playlistUrl();
    emit savingChanged();
    DialogHost::instance().showProgressing(true);
    // Runs on its own. QPointers let it notice whether the controller and context still exist when
    // the answer comes.
    runSave(this, m_context, m_playlist.value(QStringLiteral("playlistId")).toString(), m_name,
            playlistUrl(), playlistType());
    return true;
}

void EditPlaylistController::finishSave(bool ok)
{
    m_saving = false;
    if (ok && hasServices()) {
        auto &storage = getIt<StorageRepository>();
        const QString before = m_playlist.value(QStringLiteral("url")).toString();
        // When the address changed, the guides stored under the old address are cleared.
        if (!before.isEmpty() && before != m_savedUrl)
            GuideSources::write(storage, before, {});
        GuideSources::write(storage, m_savedUrl, GuideSources::parse(m_guideUrls));
    }
    emit savingChanged();
    emit saved(ok);
    // A failure leaves the form open for another try.
    if (ok)
        emit closeRequested();
}
