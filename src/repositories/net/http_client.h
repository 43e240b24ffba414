#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QUrl>

#include <stdexcept>

// A failed request. The message never holds the address (it may carry a
// password).
class HttpError : public std::runtime_error {
public:
    enum class Kind {
        invalidAddress,
        network,  // no connection, refused, reset before an answer
        timedOut, // nothing moved for the idle limit, or the deadline passed
        status,   // an answer with a status outside 200..299
        cutShort, // the answer ended before its body was complete
        tooLarge, // the body is over the size limit
        notJson,  // the body is not the JSON document asked for
    };

    HttpError(int status, const QString &message, Kind kind = Kind::status)
        : std::runtime_error(message.toStdString()), m_status(status), m_kind(kind)
    {
    }
    int status() const { return m_status; }
    Kind kind() const { return m_kind; }
    // The other side could not be reached or failed just now (time-out,
    // connection error, an answer cut short, a 5xx): worth trying again later,
    // unlike an answer that says what it means.
    bool isOutage() const
    {
        return m_kind == Kind::network || m_kind == Kind::timedOut || m_kind == Kind::cutShort
            || (m_kind == Kind::status && m_status >= 500);
    }

private:
    int m_status;
    Kind m_kind;
};

// Every network call of the program goes through this class: it applies the
// 5 s send and receive limits (nothing may stand still longer), an overall
// deadline, a size limit on bodies, and treats any status outside 200..299 and
// any answer that ends early as failure.
class HttpClient {
public:
    static constexpr int kSendTimeoutMs = 5000;
    static constexpr int kReceiveTimeoutMs = 5000;
    // A small answer (a login, the device service, details, a guide) has this
    // long in all.
    static constexpr int kDeadlineMs = 30000;
    // A list may take longer than the deadline while it arrives at least this
    // fast on average.
    static constexpr qint64 kMinListBytesPerSecond = 16 * 1024;
    // A programme guide is often built on demand before its first byte leaves
    // the provider, and real ones run to 20-120 MB: it may wait this long for
    // its first byte, and after that it is given up only when it stalls (the
    // idle limit) or brings less than the minimum rate over the last window,
    // never for its total time.
    static constexpr int kGuideFirstByteMs = 60000;
    static constexpr qint64 kMinGuideBytesPerSecond = 20 * 1024;
    static constexpr int kGuideRateWindowMs = 30000;
    static constexpr qint64 kDefaultMaxBodyBytes = 256LL * 1024 * 1024;

    // How much time an answer may take: a small one, a list whose size is
    // unknown in advance, or a programme guide (slow to start, then long).
    enum class Pace { small, list, guide };

    HttpClient();
    ~HttpClient();

    QCoro::Task<QByteArray> get(const QUrl &url, Pace pace = Pace::small);
    QCoro::Task<QByteArray> postJson(const QUrl &url, const QByteArray &jsonBody);
    // Parses the answer as JSON; a body that is not JSON is an HttpError too.
    QCoro::Task<QJsonDocument> getJson(const QUrl &url);
    QCoro::Task<QJsonDocument> postJsonForJson(const QUrl &url, const QByteArray &jsonBody);

    // Take effect on the next request (tests lower them).
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    void setDeadlineMs(int ms) { m_deadlineMs = ms; }
    void setMinListBytesPerSecond(qint64 rate) { m_minListRate = rate; }
    void setGuideFirstByteMs(int ms) { m_guideFirstByteMs = ms; }
    void setMinGuideRate(qint64 bytesPerSecond, int windowMs)
    {
        m_minGuideRate = bytesPerSecond;
        m_guideRateWindowMs = windowMs;
    }
    void setMaxBodyBytes(qint64 bytes) { m_maxBodyBytes = bytes; }
    qint64 maxBodyBytes() const { return m_maxBodyBytes; }

private:
    QCoro::Task<QByteArray> send(QNetworkAccessManager::Operation op, const QUrl &url,
                                 const QByteArray &body, Pace pace);
    QNetworkAccessManager *m_nam;
    int m_timeoutMs = kReceiveTimeoutMs;
    int m_deadlineMs = kDeadlineMs;
    qint64 m_minListRate = kMinListBytesPerSecond;
    int m_guideFirstByteMs = kGuideFirstByteMs;
    qint64 m_minGuideRate = kMinGuideBytesPerSecond;
    int m_guideRateWindowMs = kGuideRateWindowMs;
    qint64 m_maxBodyBytes = kDefaultMaxBodyBytes;
};
