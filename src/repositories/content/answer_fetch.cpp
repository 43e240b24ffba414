/*
 * Reads the answer limit from the core store on each request, hands it to the HTTP client, and
 * awaits the body, turning any thrown error into the answer's text. A refusal for size also raises
 * a notice that names the limit in MiB.
 */
#include "repositories/content/answer_fetch.h"

#include "logger_setup.h"
#include "repositories/storage/storage_repository.h"
#include "repositories/util/util_repository.h"
#include "shared/utils/notices.h"

qint64 AnswerFetch::maxAnswerBytes() const
{
    qint64 mib = kDefaultMaxAnswerMiB;
    try {
        bool ok = false;
        const qint64 set =
            m_storage.getCoreData(QString::fromLatin1(StorageKeys::maxAnswerSize)).toLongLong(&ok);
        // A missing, non-numeric, zero or negative setting keeps the default: "0" gives 256 MiB,
        // that is 268435456 bytes.
        if (ok && set > 0)
            mib = set;
    } catch (const std::exception &e) {
        vlog::Logger::get(QStringLiteral("ContentRepository"))
            .fine(QStringLiteral("answer limit unreadable, %1 MiB serves: %2")
                      .arg(mib)
                      .arg(QString::fromUtf8(e.what())));
    }
    return mib * 1024 * 1024;
}

// The request is a named local and the notice waits until the try block is
// left (shared/utils/gcc12_coroutines.h).
QCoro::Task<AnswerFetch::Answer> AnswerFetch::get(QUrl url, HttpClient::Pace pace)
{
    Answer answer;
    // Set on every call, so a changed setting takes effect from the next fetch.
    m_http.setMaxBodyBytes(maxAnswerBytes());
    bool tooLarge = false;
    try {
        QCoro::Task<QByteArray> request = m_http.get(url, pace);
        answer.body = co_await request;
    } catch (const HttpError &e) {
        answer.error = QString::fromUtf8(e.what());
        tooLarge = e.kind() == HttpError::Kind::tooLarge;
    } catch (const std::exception &e) {
        answer.error = QString::fromUtf8(e.what());
    }
    // The limit in the text is read back from the client in whole MiB, so 268435456 bytes show as
    // 256.
    if (tooLarge)
        Notices::instance().toast(
            UtilRepository::getText(QStringLiteral("answer_too_large"),
                                    QStringLiteral("The provider's answer is larger than the limit "
                                                   "of %1 MiB and was not loaded."))
                .arg(m_http.maxBodyBytes() / (1024 * 1024)),
            520);
    co_return answer;
}
