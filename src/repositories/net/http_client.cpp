#include "repositories/net/http_client.h"

#include <QCoroNetworkReply>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

HttpClient::HttpClient() : m_nam(new QNetworkAccessManager) {}

HttpClient::~HttpClient() { m_nam->deleteLater(); }

QCoro::Task<QByteArray> HttpClient::send(QNetworkAccessManager::Operation op, const QUrl &url,
                                         const QByteArray &body)
{
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        throw HttpError(0, QStringLiteral("invalid address"));
    QNetworkRequest request(url);
    // The transfer time-out fires when no byte moves for this long, which is
    // what the send and receive limits mean.
    request.setTransferTimeout(m_timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *raw = nullptr;
    if (op == QNetworkAccessManager::PostOperation) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        raw = m_nam->post(request, body);
    } else {
        raw = m_nam->get(request);
    }
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
        raw, [](QNetworkReply *r) { r->deleteLater(); });
    co_await qCoro(reply.get()).waitForFinished(std::chrono::milliseconds(-1));

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError && status == 0) {
        const bool timedOut = reply->error() == QNetworkReply::OperationCanceledError
                              || reply->error() == QNetworkReply::TimeoutError;
        throw HttpError(0, timedOut ? QStringLiteral("request timed out")
                                    : QStringLiteral("request failed (network error %1)")
                                          .arg(int(reply->error())));
    }
    if (status < 200 || status > 299)
        throw HttpError(status, QStringLiteral("request failed with status %1").arg(status));
    co_return reply->readAll();
}

QCoro::Task<QByteArray> HttpClient::get(const QUrl &url)
{
    co_return co_await send(QNetworkAccessManager::GetOperation, url, {});
}

QCoro::Task<QByteArray> HttpClient::postJson(const QUrl &url, const QByteArray &jsonBody)
{
    co_return co_await send(QNetworkAccessManager::PostOperation, url, jsonBody);
}

namespace {
QJsonDocument parseOrThrow(const QByteArray &bytes)
{
    QJsonParseError error{};
    QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        throw HttpError(200, QStringLiteral("answer is not JSON: %1").arg(error.errorString()));
    return doc;
}
} // namespace

QCoro::Task<QJsonDocument> HttpClient::getJson(const QUrl &url)
{
    co_return parseOrThrow(co_await get(url));
}

QCoro::Task<QJsonDocument> HttpClient::postJsonForJson(const QUrl &url, const QByteArray &jsonBody)
{
    co_return parseOrThrow(co_await postJson(url, jsonBody));
}
