// Understanding a playlist address (Xtream Codes account or plain M3U list)
// and the provider login. Nothing here logs an address: they carry passwords.

#include "repositories/playlist/playlist_repository.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QUrl>
#include <QUrlQuery>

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

QCoro::Task<bool> PlaylistRepository::login(BlocContext *context)
{
    const QPointer<BlocContext> owner(context);
    try {
        const QByteArray body = co_await m_http->get(QUrl(openPlaylist().apiBaseUrl));
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            co_return false;
        const QJsonObject answer = doc.object();
        const QJsonValue userInfo = answer.value(QLatin1String("user_info"));
        const QJsonValue serverInfo = answer.value(QLatin1String("server_info"));
        if (userInfo.isUndefined() || userInfo.isNull() || serverInfo.isUndefined()
            || serverInfo.isNull())
            co_return false;
        if (!userInfo.isObject())
            co_return false;
        const QJsonValue expDate = userInfo.toObject().value(QLatin1String("exp_date"));
        if (!expDate.isUndefined() && !expDate.isNull()) {
            if (!expDate.isString())
                co_return false;
            if (owner)
                owner->read<UserBloc>().updateExpired(expDate.toString());
        }
        co_return true;
    } catch (const std::exception &) {
        co_return false;
    }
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
