// Understanding a playlist address (Xtream Codes account or plain M3U list)
// and the provider login. Nothing here logs an address: they carry passwords.

#include "repositories/playlist/playlist_repository.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QUrl>
#include <QUrlQuery>

#include <optional>

#include "blocs/bloc_context.h"
#include "blocs/user/user_bloc.h"
#include "shared/utils/app_values.h"

namespace {

// Scheme, "://", host and the port when it is not the scheme's default one.
QString serverPartOf(const QUrl &uri)
{
    QString host = uri.host();
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']'); // IPv6 literal
    QString server = uri.scheme() + QStringLiteral("://") + host;
    const int port = uri.port();
    const bool defaultPort = (port == 80 && uri.scheme() == QLatin1String("http"))
                             || (port == 443 && uri.scheme() == QLatin1String("https"));
    if (port >= 0 && !defaultPort)
        server += QLatin1Char(':') + QString::number(port);
    return server;
}

} // namespace

QCoro::Task<bool> PlaylistRepository::checkIsXtreme(BlocContext *context, const QString &url)
{
    QString server;
    QString user;
    QString pass;
    if (url.contains(QLatin1String("username=")) && url.contains(QLatin1String("password="))) {
        const QUrl uri(url);
        server = serverPartOf(uri);
        // One pair per occurrence in the query, in order: an empty value never
        // clears what an earlier pair set, and a later pair wins.
        const auto pairs = QUrlQuery(uri).queryItems(QUrl::FullyDecoded);
        for (const auto &[key, value] : pairs) {
            if (value.isEmpty())
                continue;
            const QString lowered = key.toLower();
            if (lowered == QLatin1String("username"))
                user = value;
            else if (lowered == QLatin1String("password"))
                pass = value;
        }
    } else if (url.contains(QLatin1String("/playlist/"))) {
        const QStringList pieces = url.split(QStringLiteral("/playlist/"));
        if (pieces.size() >= 2) {
            server = pieces.at(0);
            const QStringList parts = pieces.at(1).split(QLatin1Char('/'));
            user = parts.value(0);
            // ".../playlist/<user>" without a password part: the account is the
            // user name alone, with an empty password.
            pass = parts.value(1);
        }
    } else {
        server = url;
    }

    auto &open = openPlaylist();
    open.serverUrl = server;
    open.username = user;
    open.password = pass;
    open.apiBaseUrl = server + QStringLiteral("/player_api.php?username=") + user
                      + QStringLiteral("&password=") + pass;
    co_return co_await login(context);
}

namespace {

// What a login answer means: nothing (not an account), or an account with
// its expiry text when the provider sent one.
struct LoginAnswer {
    bool account = false;
    std::optional<QString> expireAt;
};

LoginAnswer readLoginAnswer(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return {};
    const QJsonObject answer = doc.object();
    const QJsonValue userInfo = answer.value(QLatin1String("user_info"));
    const QJsonValue serverInfo = answer.value(QLatin1String("server_info"));
    if (userInfo.isUndefined() || userInfo.isNull() || serverInfo.isUndefined()
        || serverInfo.isNull() || !userInfo.isObject())
        return {};
    LoginAnswer result;
    const QJsonValue expDate = userInfo.toObject().value(QLatin1String("exp_date"));
    if (!expDate.isUndefined() && !expDate.isNull()) {
        if (!expDate.isString())
            return {};
        result.expireAt = expDate.toString();
    }
    result.account = true;
    return result;
}

} // namespace

QCoro::Task<bool> PlaylistRepository::login(BlocContext *context)
{
    const QPointer<BlocContext> owner(context);
    const QUrl url(openPlaylist().apiBaseUrl);
    // Awaited values stay in named variables and nothing leaves from inside
    // the try block: the compiler in use mishandles both in coroutines.
    std::optional<QByteArray> body;
    try {
        QCoro::Task<QByteArray> request = m_http->get(url);
        body = co_await request;
    } catch (const std::exception &) {
        // Unreachable, refused or timed out: not an account.
    }
    if (!body)
        co_return false;
    const LoginAnswer answer = readLoginAnswer(*body);
    if (answer.account && answer.expireAt && owner)
        owner->read<UserBloc>().updateExpired(*answer.expireAt);
    co_return answer.account;
}

void PlaylistRepository::setStreamFormat(const QString &url)
{
    QString format = QStringLiteral("ts");
    const QLatin1String marker("output=");
    const qsizetype at = url.indexOf(marker);
    if (at >= 0) {
        const qsizetype from = at + marker.size();
        const qsizetype next = url.indexOf(marker, from);
        const QString value = url.mid(from, next < 0 ? -1 : next - from);
        if (value == QLatin1String("hls") || value == QLatin1String("m3u8"))
            format = QStringLiteral("m3u8");
    }
    openPlaylist().liveStreamFormat = format;
}
