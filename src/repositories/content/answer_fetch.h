#pragma once

#include <QCoroTask>
#include <QUrl>

#include <optional>

#include "repositories/net/http_client.h"

class StorageRepository;

// One GET of the content library (provider lists, details, guide, cast) under
// the answer size limit the user set. An answer over the limit is refused with
// a notice; any failure comes back as its description, never as an exception.
class AnswerFetch {
public:
    struct Answer {
        std::optional<QByteArray> body; // none when the request failed
        QString error;                  // never holds the address (it may carry a password)
    };

    AnswerFetch(HttpClient &http, StorageRepository &storage) : m_http(http), m_storage(storage) {}

    QCoro::Task<Answer> get(QUrl url, HttpClient::Pace pace = HttpClient::Pace::small);

    // The largest answer body taken, from the setting "max-answer-size" (MiB).
    qint64 maxAnswerBytes() const;
    static constexpr int kDefaultMaxAnswerMiB = 256;

private:
    HttpClient &m_http;
    StorageRepository &m_storage;
};
