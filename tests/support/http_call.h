#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QNetworkCookie>
#include <QNetworkReply>
#include <QPair>
#include <QUrl>

namespace testsupport {

// One HTTP exchange, waited for (up to 15 s). Redirects are not followed and
// no cookies are kept: the answer shows them.
struct HttpAnswer {
    int status = 0;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QList<QNetworkCookie> cookies;         // Set-Cookie of the answer
    QJsonObject object() const;
};

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

HttpAnswer httpCall(const QUrl &url, const QByteArray &verb, const QByteArray &body = {},
                    const HeaderList &headers = {},
                    const QByteArray &contentType = QByteArrayLiteral("application/json"));

// The device service's transport text, written here independently of the
// player's encoder: base64 of the JSON with `filler` alphabet characters
// inserted after `position` characters (random when negative), then the two
// markers.
QByteArray transportEncode(const QByteArray &json, int position = -1, int filler = -1);
QJsonObject transportDecode(const QByteArray &text);
// {"data": transport text of `request`}.
QByteArray transportEnvelope(const QJsonObject &request);

} // namespace testsupport
