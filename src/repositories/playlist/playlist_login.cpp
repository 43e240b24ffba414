// Understanding a playlist address (Xtream Codes account or plain M3U list)
// and the provider login. Nothing here logs an address: they carry passwords.

#include "repositories/playlist/playlist_repository.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>

#include <optional>

#include "logger_setup.h"
#include "shared/utils/app_values.h"

namespace {

const vlog::Logger &log()
{
    return vlog::Logger::get(QStringLiteral("PlaylistRepository"));
}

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

void PlaylistRepository::setOpenPlaylistAddress(const QString &url)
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
    open.setPlaylistUrl(url);
    open.setServerUrl(server);
    open.setUsername(user);
    open.setPassword(pass);
    // The credentials go back into a query: encoded, so that a "&", "#" or
    // "+" in them reaches the panel as part of the value.
    open.setApiBaseUrl(server + QStringLiteral("/player_api.php?username=")
                      + QString::fromLatin1(QUrl::toPercentEncoding(user))
                      + QStringLiteral("&password=") + QString::fromLatin1(QUrl::toPercentEncoding(pass)));
}

QCoro::Task<bool> PlaylistRepository::checkIsXtreme(const QString &url)
{
    setOpenPlaylistAddress(url);
    co_return co_await login();
}

namespace {

// Panels send counts as numbers or as texts of numbers.
int countOf(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toDouble() >= 0 ? int(value.toDouble()) : -1;
    bool ok = false;
    const int count = value.toString().trimmed().toInt(&ok);
    return ok && count >= 0 ? count : -1;
}

bool isZero(const QJsonValue &value)
{
    return (value.isDouble() && value.toDouble() == 0)
        || (value.isString() && value.toString().trimmed() == QLatin1String("0"));
}

LoginResult readLoginAnswer(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return {};
    const QJsonObject answer = doc.object();
    const QJsonValue userInfo = answer.value(QLatin1String("user_info"));
    const QJsonValue serverInfo = answer.value(QLatin1String("server_info"));
    if (!userInfo.isObject())
        return {};
    const QJsonObject user = userInfo.toObject();
    // A panel that refuses the credentials answers {"user_info":{"auth":0}}.
    if (isZero(user.value(QLatin1String("auth"))))
        return {LoginOutcome::refused, std::nullopt, {}};
    if (serverInfo.isUndefined() || serverInfo.isNull())
        return {};
    LoginResult result{LoginOutcome::account, std::nullopt, {}};
    result.account.userName = user.value(QLatin1String("username")).toString();
    result.account.status = user.value(QLatin1String("status")).toString();
    result.account.activeConnections = countOf(user.value(QLatin1String("active_cons")));
    result.account.maxConnections = countOf(user.value(QLatin1String("max_connections")));
    const QJsonValue expDate = user.value(QLatin1String("exp_date"));
    // Panels send the expiry as text or as a number; both mean the same instant.
    if (expDate.isString())
        result.expireAt = expDate.toString();
    else if (expDate.isDouble())
        result.expireAt = QString::number(qint64(expDate.toDouble()));
    const QString status = user.value(QLatin1String("status")).toString().toLower();
    if (status == QLatin1String("expired"))
        result.outcome = LoginOutcome::expired;
    else if (status == QLatin1String("banned") || status == QLatin1String("disabled"))
        result.outcome = LoginOutcome::refused;
    return result;
}

// A request that failed: the panel failing just now, a refusal, or an address
// that is no panel at all.
LoginOutcome outcomeOf(const HttpError &error)
{
    if (error.isOutage())
        return LoginOutcome::unreachable;
    if (error.kind() == HttpError::Kind::status && (error.status() == 401 || error.status() == 403))
        return LoginOutcome::refused;
    return LoginOutcome::notPanel;
}

} // namespace

QCoro::Task<LoginResult> PlaylistRepository::tryLogin()
{
    const QUrl url(openPlaylist().apiBaseUrl());
    // Awaited values stay named and nothing leaves from inside the try block
    // (shared/utils/gcc12_coroutines.h).
    std::optional<QByteArray> body;
    LoginOutcome failed = LoginOutcome::notPanel;
    QString why;
    try {
        QCoro::Task<QByteArray> request = m_http->get(url);
        body = co_await request;
    } catch (const HttpError &e) {
        failed = outcomeOf(e);
        why = QString::fromUtf8(e.what());
    } catch (const std::exception &e) {
        why = QString::fromUtf8(e.what());
    }
    if (!body) {
        // The message never holds the address: it carries the password.
        log().warning(QStringLiteral("provider login failed: %1").arg(why));
        co_return LoginResult{failed, std::nullopt, {}};
    }
    const LoginResult answer = readLoginAnswer(*body);
    if (answer.outcome != LoginOutcome::account)
        log().warning(QStringLiteral("provider login: %1").arg(loginOutcomeName(answer.outcome)));
    co_return answer;
}

QCoro::Task<bool> PlaylistRepository::login()
{
    QCoro::Task<LoginResult> trying = tryLogin();
    const LoginResult result = co_await trying;
    co_return result.loggedIn();
}

QString loginOutcomeName(LoginOutcome outcome)
{
    switch (outcome) {
    case LoginOutcome::account: return QStringLiteral("account");
    case LoginOutcome::expired: return QStringLiteral("the account has expired");
    case LoginOutcome::refused: return QStringLiteral("the login was refused");
    case LoginOutcome::notPanel: return QStringLiteral("not a panel");
    case LoginOutcome::unreachable: return QStringLiteral("the provider is not reachable");
    }
    return {};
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
    openPlaylist().setLiveStreamFormat(format);
}
