#include "repositories/net/http_client.h"

#include <QCoroNetworkReply>
#include <QElapsedTimer>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

HttpClient::HttpClient() : m_nam(new QNetworkAccessManager) {}

HttpClient::~HttpClient() { m_nam->deleteLater(); }

namespace {

QString mebibytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', bytes % (1024 * 1024) ? 1 : 0);
}


// The body of a finished reply, or the HttpError that says why there is none:
// an abort while it ran (size or time), a status outside 200..299, a network
// error, an answer shorter than declared or over the size limit.
QByteArray finishedBody(QNetworkReply &reply, std::optional<HttpError::Kind> abortedFor,
                        qint64 maxBytes, int deadlineMs, qint64 minRate)
{
    using Kind = HttpError::Kind;
    QNetworkReply *r = &reply;
    if (abortedFor == Kind::tooLarge)
        throw HttpError(0, QStringLiteral("the answer is larger than the limit of %1 MiB")
                               .arg(mebibytes(maxBytes)),
                        Kind::tooLarge);
    if (abortedFor == Kind::timedOut)
        throw HttpError(0,
                        minRate > 0 ? QStringLiteral("the answer arrives too slowly")
                                    : QStringLiteral("no complete answer within %1 s")
                                          .arg(deadlineMs / 1000.0),
                        Kind::timedOut);

    const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 0 && (status < 200 || status > 299))
        throw HttpError(status, QStringLiteral("request failed with status %1").arg(status));
    if (r->error() != QNetworkReply::NoError) {
        // The idle limit ends a transfer with "cancelled", before or after the headers.
        if (r->error() == QNetworkReply::OperationCanceledError
            || r->error() == QNetworkReply::TimeoutError)
            throw HttpError(status, QStringLiteral("request timed out"), Kind::timedOut);
        if (status != 0)
            throw HttpError(status, QStringLiteral("the answer ended early (network error %1)")
                                        .arg(int(r->error())),
                            Kind::cutShort);
        throw HttpError(0, QStringLiteral("request failed (network error %1)").arg(int(r->error())),
                        Kind::network);
    }
    QByteArray bytes = r->readAll();
    bool declaredOk = false;
    const qint64 declared = r->header(QNetworkRequest::ContentLengthHeader).toLongLong(&declaredOk);
    // The declared length counts the bytes on the wire: only comparable when
    // nothing was unpacked on the way.
    if (declaredOk && !r->hasRawHeader("Content-Encoding") && bytes.size() < declared)
        throw HttpError(status,
                        QStringLiteral("the answer ended early (%1 of %2 bytes)")
                            .arg(bytes.size())
                            .arg(declared),
                        Kind::cutShort);
    if (bytes.size() > maxBytes)
        throw HttpError(0, QStringLiteral("the answer is larger than the limit of %1 MiB")
                               .arg(mebibytes(maxBytes)),
                        Kind::tooLarge);
    return bytes;
}

} // namespace

QCoro::Task<QByteArray> HttpClient::send(QNetworkAccessManager::Operation op, const QUrl &url,
                                         const QByteArray &body, Pace pace)
{
    using Kind = HttpError::Kind;
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        throw HttpError(0, QStringLiteral("invalid address"), Kind::invalidAddress);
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

    // A provider that trickles keeps every byte moving within the idle limit:
    // the deadline and, for lists, the average rate end such a transfer.
    const qint64 maxBytes = m_maxBodyBytes;
    const int deadlineMs = m_deadlineMs;
    const qint64 minRate = pace == Pace::list ? m_minListRate : 0;
    std::optional<Kind> abortedFor;
    qint64 received = 0;
    QElapsedTimer clock;
    clock.start();
    QObject guard; // ends the connections below with this frame
    QNetworkReply *r = reply.get();
    // Abort from the event loop, not from inside the reply's own signals.
    const auto abortFor = [&abortedFor, r](Kind kind) {
        if (abortedFor)
            return;
        abortedFor = kind;
        QMetaObject::invokeMethod(r, &QNetworkReply::abort, Qt::QueuedConnection);
    };
    QObject::connect(r, &QNetworkReply::metaDataChanged, &guard, [r, maxBytes, abortFor] {
        bool ok = false;
        const qint64 declared = r->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
        if (ok && declared > maxBytes)
            abortFor(Kind::tooLarge);
    });
    QObject::connect(r, &QNetworkReply::downloadProgress, &guard,
                     [&received, maxBytes, abortFor](qint64 bytes, qint64) {
                         received = bytes;
                         if (bytes > maxBytes)
                             abortFor(Kind::tooLarge);
                     });
    QTimer watch;
    watch.setInterval(250);
    QObject::connect(&watch, &QTimer::timeout, &guard,
                     [&clock, &received, deadlineMs, minRate, abortFor] {
                         const qint64 elapsed = clock.elapsed();
                         if (elapsed < deadlineMs)
                             return;
                         if (minRate > 0 && received * 1000 / elapsed >= minRate)
                             return;
                         abortFor(Kind::timedOut);
                     });
    watch.start();
    co_await qCoro(r).waitForFinished(std::chrono::milliseconds(-1));
    watch.stop();

    QByteArray bytes = finishedBody(*r, abortedFor, maxBytes, deadlineMs, minRate);
    co_return bytes;
}

QCoro::Task<QByteArray> HttpClient::get(const QUrl &url, Pace pace)
{
    co_return co_await send(QNetworkAccessManager::GetOperation, url, {}, pace);
}

QCoro::Task<QByteArray> HttpClient::postJson(const QUrl &url, const QByteArray &jsonBody)
{
    co_return co_await send(QNetworkAccessManager::PostOperation, url, jsonBody, Pace::small);
}

namespace {
QJsonDocument parseOrThrow(const QByteArray &bytes)
{
    QJsonParseError error{};
    QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        throw HttpError(200, QStringLiteral("answer is not JSON: %1").arg(error.errorString()),
                        HttpError::Kind::notJson);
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
