#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QUrl>

#include <stdexcept>

// A failed request: no answer, a time-out, or a status outside 200..299.
// The message never holds the address (it may carry a password).
class HttpError : public std::runtime_error {
public:
    HttpError(int status, const QString &message)
        : std::runtime_error(message.toStdString()), m_status(status) {}
    int status() const { return m_status; }

private:
    int m_status;
};

// Every network call of the program goes through this class: it applies the
// 5 s send and receive limits and treats any status outside 200..299 as failure.
class HttpClient {
public:
    static constexpr int kSendTimeoutMs = 5000;
    static constexpr int kReceiveTimeoutMs = 5000;

    HttpClient();
    ~HttpClient();

    QCoro::Task<QByteArray> get(const QUrl &url);
    QCoro::Task<QByteArray> postJson(const QUrl &url, const QByteArray &jsonBody);
    // Parses the answer as JSON; a body that is not JSON is an HttpError too.
    QCoro::Task<QJsonDocument> getJson(const QUrl &url);
    QCoro::Task<QJsonDocument> postJsonForJson(const QUrl &url, const QByteArray &jsonBody);

    // Takes effect on the next request (tests lower it).
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }

private:
    QCoro::Task<QByteArray> send(QNetworkAccessManager::Operation op, const QUrl &url,
                                 const QByteArray &body);
    QNetworkAccessManager *m_nam;
    int m_timeoutMs = kReceiveTimeoutMs;
};
