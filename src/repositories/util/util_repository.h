#pragma once

#include <QColor>
#include <QCoroTask>
#include <QString>

class StorageRepository;

// Shared helpers of many parts: words, device identity, time, subtitle style,
// parental control. Each area keeps its operations in its own section below
// (and its own .cpp file) so they can grow independently.
class UtilRepository {
public:
    explicit UtilRepository(StorageRepository &storage);

    StorageRepository &storage() const { return m_storage; }

    // --- request options -------------------------------------------------
    struct RequestOptions {
        int sendTimeoutMs = 5000;
        int receiveTimeoutMs = 5000;
    };
    RequestOptions setDioOption() const { return {}; }

    // --- words and device identity (util_repository.cpp) -------------------

    // The word table's text for `key`, or `defaultText` when the table (empty
    // until the device service answers) has no entry for it.
    static QString getText(const QString &key, const QString &defaultText);

    // Sets appValues().deviceId to "WINDOWS-" and the machine identifier
    // without braces, which is kept under "windows-device-id" so it stays the
    // same across starts; the platform is asked only while nothing is stored.
    // Also shows the last MAC-style address kept under "mac-address" until the
    // device service answers. Always completes with true.
    QCoro::Task<bool> getDeviceId();

    // --- content helpers (util_repository_content.cpp) ---------------------
    // Guide titles and descriptions arrive in Base64: the decoded UTF-8 text.
    // A text that is not Base64 is given back unchanged.
    static QString decodeBase64(const QString &text);
    // The local date and time of a Unix time stamp (seconds, as text) in the
    // given QDateTime pattern; "" when the stamp is not a whole number.
    static QString getDateFromStamp(const QString &stamp, const QString &pattern);

    // --- player helpers (util_repository_player.cpp) -----------------------

    // Subtitle style, read by each player when its screen opens.
    bool getSubtitleEnabled() const;
    double getSubtitleSize() const;
    // background true: the colour behind the text; false: the text colour.
    QColor getSubtitleColor(bool background) const;
    // Date pattern of clock times: "HH:mm" under "24-hour" (no AM/PM marker on a 24-hour clock), else "hh:mm a".
    QString getTimeFormat() const;
    // "mm : ss", or "hh : mm : ss" from one hour on (hours may exceed two digits).
    static QString getTimeStrFromSeconds(qint64 seconds);

    // --- parental control and dialogs (util_repository_ui.cpp) -------------

    // True when the lower-cased text contains "adult", "xxx" or "porn".
    static bool isAdult(const QString &text);
    // The PIN that opens adult content while none was chosen (a build setting).
    static QString defaultLockCode();
    // The stored lock record, read afresh: "pbkdf2-sha256$iterations$salt$hash"
    // (salt and hash in Base64), or a PIN kept in clear text by older
    // versions, or the default PIN when nothing is stored. Compare entries
    // only through checkLockCode.
    QString getLockCode() const;
    // Whether `entered` is the PIN. A clear-text or default PIN that matches
    // is replaced by its hash. There is deliberately no limit on attempts.
    bool checkLockCode(const QString &entered);
    // Stores the hash of a new PIN of one to four characters; false (nothing
    // stored) for an empty or longer text.
    bool saveLockCode(const QString &pin);

    // Iterations of new hashes: one check takes a few tens of milliseconds,
    // so trying every four-digit PIN against a copied store takes minutes.
    static constexpr int kLockCodeIterations = 10000;
    // The record of `pin` with the given salt and iteration count.
    static QString hashLockCode(const QString &pin, const QByteArray &salt, int iterations);

private:
    // The per-install salt of new PIN hashes, made on first use.
    QByteArray lockSalt();

    StorageRepository &m_storage;
};
