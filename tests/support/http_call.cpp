/*
 * Gives tests blocking HTTP calls and a separate copy of the transport text format. httpCall sends
 * one request through a new QNetworkAccessManager and runs a local event loop until the reply
 * finishes or 15 s pass. It then copies the status, body, error, headers in lower case and cookies
 * into an HttpAnswer. transportEncode and transportDecode put JSON into base64 with inserted
 * filler characters and two trailing markers, and transportEnvelope wraps the encoded text under a
 * "data" key.
 */
#include "support/http_call.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QRandomGenerator>
#include <QTimer>

#include "repositories/data_encode/transport_alphabet.h"

namespace testsupport {

QJsonObject HttpAnswer::object() const { return QJsonDocument::fromJson(body).object(); }

HttpAnswer httpCall(const QUrl &url, const QByteArray &verb, const QByteArray &body, const HeaderList &headers,
                    const QByteArray &contentType)
{
    QNetworkAccessManager nam;
    nam.setCookieJar(nullptr);
    QNetworkRequest request(url);
    // A 3xx answer comes back as it is, with its Location header, instead of being followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (!contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    for (const auto &[k, v] : headers)
        request.setRawHeader(k, v);
    QNetworkReply *reply = nam.sendCustomRequest(request, verb, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // On timeout the loop also quits, and the fields below hold whatever the unfinished reply has;
    // the status reads as 0 when none arrived.
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    loop.exec();
    HttpAnswer a;
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    a.body = reply->readAll();
    a.error = reply->error();
    // Names in lower case let tests look headers up without regard to the server's casing; a
    // repeated name keeps its last value.
    for (const auto &[k, v] : reply->rawHeaderPairs())
        a.headers.insert(k.toLower(), v);
    a.cookies = reply->header(QNetworkRequest::SetCookieHeader).value<QList<QNetworkCookie>>();
    delete reply;
    return a;
}

QByteArray transportEncode(const QByteArray &json, int position, int filler)
{
    const QByteArray b = json.toBase64();
    auto *rng = QRandomGenerator::global();
    // A random position falls in 2..43 and a random filler count in 0..61; each is stored as the
    // alphabet character at that index.
    if (position < 0)
        position = rng->bounded(42) + 2;
    if (filler < 0)
        filler = rng->bounded(62);
    // With 12 base64 characters, position 3 and filler 2, the output is the first 3 characters, 2
    // random ones, the other 9, then chars[3] and chars[2].
    QByteArray out = b.left(position);
    for (int i = 0; i < filler; ++i)
        out += TransportAlphabet::chars[rng->bounded(TransportAlphabet::size)];
    out += b.mid(position);
    out += TransportAlphabet::chars[position];
    out += TransportAlphabet::chars[filler];
    return out;
}

QJsonObject transportDecode(const QByteArray &text)
{
    // Text shorter than the two markers decodes to an empty object.
    if (text.size() < 2)
        return {};
    const int p = TransportAlphabet::indexOf(text.at(text.size() - 2));
    const int n = TransportAlphabet::indexOf(text.at(text.size() - 1));
    const QByteArray u = text.left(text.size() - 2);
    // Drops the n filler characters that follow the first p, which undoes transportEncode before
    // the base64 and JSON decoding.
    return QJsonDocument::fromJson(QByteArray::fromBase64(u.left(p) + u.mid(p + n))).object();
}

QByteArray transportEnvelope(const QJsonObject &request)
{
    const QByteArray json = QJsonDocument(request).toJson(QJsonDocument::Compact);
    return QJsonDocument(QJsonObject{{"data", QString::fromLatin1(transportEncode(json))}})
        .toJson(QJsonDocument::Compact);
}

} // namespace testsupport
