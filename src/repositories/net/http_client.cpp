#include "repositories/net/http_client.h"

#include <QCoroNetworkReply>
#include <QElapsedTimer>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>
#include <deque>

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
                        const QString &abortReason, qint64 maxBytes)
{
    using Kind = HttpError::Kind;
    QNetworkReply *r = &reply;
    if (abortedFor == Kind::tooLarge)
        throw HttpError(0, QStringLiteral("the answer is larger than the limit of %1 MiB")
                               .arg(mebibytes(maxBytes)),
                        Kind::tooLarge);
    if (abortedFor == Kind::timedOut)
        throw HttpError(0, abortReason, Kind::timedOut);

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

// The limits of a guide download: why it should be given up at this tick, or
// nothing while it may go on.
struct GuideLimits {
    int firstByteMs;
    int idleMs;
    qint64 minRate;
    int windowMs;

    QString broken(qint64 now, qint64 received, qint64 firstByteAt, qint64 lastByteAt,
                   std::deque<std::pair<qint64, qint64>> &samples) const
    {
        if (lastByteAt < 0)
            return now >= firstByteMs
                ? QStringLiteral("the guide did not start within %1 s").arg(firstByteMs / 1000.0)
                : QString();
        if (now - lastByteAt >= idleMs)
            return QStringLiteral("request timed out");
        if (samples.empty())
            samples.emplace_back(firstByteAt, 0); // the window opens at the first byte
        samples.emplace_back(now, received);
        while (samples.size() > 2 && samples[1].first <= now - windowMs)
            samples.pop_front();
        const auto [since, then] = samples.front();
        if (minRate <= 0 || now - since < windowMs)
            return {};
        if ((received - then) * 1000 < minRate * (now - since))
            return QStringLiteral("the guide arrives too slowly (under %1 KB/s)")
                .arg(minRate / 1024.0, 0, 'f', minRate % 1024 ? 1 : 0);
        return {};
    }
};

} // namespace

QCoro::Task<QByteArray> HttpClient::send(QNetworkAccessManager::Operation op, const QUrl &url,
                                         const QByteArray &body, Pace pace)
{
    using Kind = HttpError::Kind;
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        throw HttpError(0, QStringLiteral("invalid address"), Kind::invalidAddress);
    QNetworkRequest request(url);
    // The transfer time-out fires when no byte moves for this long, which is
    // what the send and receive limits mean. A guide's first byte may take
    // longer, so its limits are all kept by the watch below.
    request.setTransferTimeout(pace == Pace::guide ? 0 : m_timeoutMs);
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
    const GuideLimits guide{m_guideFirstByteMs, m_timeoutMs, m_minGuideRate, m_guideRateWindowMs};
    std::optional<Kind> abortedFor;
    QString abortReason;
    qint64 received = 0;
    // ms on the clock when the body first and last grew; -1 before its first byte
    qint64 firstByteAt = -1;
    qint64 lastByteAt = -1;
    QElapsedTimer clock;
    clock.start();
    QObject guard; // ends the connections below with this frame
    QNetworkReply *r = reply.get();
    // Abort from the event loop, not from inside the reply's own signals.
    const auto abortFor = [&abortedFor, &abortReason, r](Kind kind, const QString &reason = {}) {
        if (abortedFor)
            return;
        abortedFor = kind;
        abortReason = reason;
        QMetaObject::invokeMethod(r, &QNetworkReply::abort, Qt::QueuedConnection);
    };
    QObject::connect(r, &QNetworkReply::metaDataChanged, &guard, [r, maxBytes, abortFor] {
        bool ok = false;
        const qint64 declared = r->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
        if (ok && declared > maxBytes)
            abortFor(Kind::tooLarge);
    });
    // Qt reports progress at most every few hundred milliseconds and may
    // leave out the last report before a stall, so what has arrived is also
    // read off the reply (nothing of it is read before the end).
    const auto progress = [&received, &firstByteAt, &lastByteAt, &clock, maxBytes, abortFor](qint64 bytes) {
        if (bytes <= received)
            return;
        lastByteAt = clock.elapsed();
        if (firstByteAt < 0)
            firstByteAt = lastByteAt;
        received = bytes;
        if (bytes > maxBytes)
            abortFor(Kind::tooLarge);
    };
    QObject::connect(r, &QNetworkReply::downloadProgress, &guard,
                     [progress](qint64 bytes, qint64) { progress(bytes); });
    QObject::connect(r, &QNetworkReply::readyRead, &guard, [progress, r] { progress(r->bytesAvailable()); });
    // Received byte counts at the watch's ticks since the guide's first byte,
    // the oldest just outside the rate window.
    std::deque<std::pair<qint64, qint64>> samples;
    QTimer watch;
    watch.setInterval(pace == Pace::guide ? std::clamp(guide.idleMs / 4, 10, 250) : 250);
    QObject::connect(&watch, &QTimer::timeout, &guard, [&, pace, deadlineMs, minRate, guide] {
        const qint64 elapsed = clock.elapsed();
        if (pace == Pace::guide) {
            if (const QString why = guide.broken(elapsed, received, firstByteAt, lastByteAt, samples); !why.isEmpty())
                abortFor(Kind::timedOut, why);
            return;
        }
        if (elapsed < deadlineMs)
            return;
        if (minRate > 0 && received * 1000 / elapsed >= minRate)
            return;
        abortFor(Kind::timedOut, minRate > 0 ? QStringLiteral("the answer arrives too slowly")
                                             : QStringLiteral("no complete answer within %1 s")
                                                   .arg(deadlineMs / 1000.0));
    });
    watch.start();
    co_await qCoro(r).waitForFinished(std::chrono::milliseconds(-1));
    watch.stop();

    QByteArray bytes = finishedBody(*r, abortedFor, abortReason, maxBytes);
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
