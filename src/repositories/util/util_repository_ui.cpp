// Parental control: the adult-word test and the PIN, kept as a salted hash.
#include "repositories/util/util_repository.h"

#include <QPasswordDigestor>
#include <QRandomGenerator>

#include <optional>

#include "logger_setup.h"
#include "repositories/storage/storage_keys.h"
#include "repositories/storage/storage_repository.h"
#include "shared/utils/adult_lock.h"

namespace {

// Together with '$', this prefix is how parseRecord tells a hashed record from a clear-text PIN.
const QString kHashScheme = QStringLiteral("pbkdf2-sha256");
constexpr qsizetype kSaltBytes = 16;
// 32 bytes is the SHA-256 output size; parseRecord rejects a stored hash that decodes to any other
// size.
constexpr quint64 kHashBytes = 32;
constexpr qsizetype kMaxPinLength = 4;

// Compares without stopping at the first difference, so the time taken does
// not tell how much of a guess was right.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    // A derived hash and a parsed hash are both 32 bytes, so this early return only happens on the
    // clear-text comparison.
    if (a.size() != b.size())
        return false;
    // OR-ing the XOR of every byte pair leaves diff nonzero if any byte differs.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

QByteArray derive(const QString &pin, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, pin.toUtf8(), salt,
                                              iterations, kHashBytes);
}

struct HashedRecord {
    int iterations = 0;
    QByteArray salt;
    QByteArray hash;
};

// nullopt: the record is not in the hashed form (a clear-text PIN). A record in
// the hashed form that does not parse gives a record that matches nothing.
std::optional<HashedRecord> parseRecord(const QString &record)
{
    if (!record.startsWith(kHashScheme + QLatin1Char('$')))
        return std::nullopt;
    const QStringList parts = record.split(QLatin1Char('$'));
    HashedRecord parsed;
    // Returning a default record with iterations 0 is the marker that checkLockCode treats as a
    // damaged PIN.
    if (parts.size() != 4)
        return parsed;
    bool ok = false;
    const int iterations = parts.at(1).toInt(&ok);
    // Base64 has no '$', so a valid salt or hash cannot add extra parts to the split.
    const auto salt = QByteArray::fromBase64Encoding(parts.at(2).toLatin1(),
                                                     QByteArray::AbortOnBase64DecodingErrors);
    const auto hash = QByteArray::fromBase64Encoding(parts.at(3).toLatin1(),
                                                     QByteArray::AbortOnBase64DecodingErrors);
    if (!ok || iterations <= 0 || !salt || !hash || hash.decoded.size() != qsizetype(kHashBytes))
        return parsed;
    parsed.iterations = iterations;
    parsed.salt = salt.decoded;
    parsed.hash = hash.decoded;
    return parsed;
}

const vlog::Logger &log()
{
    return vlog::Logger::get(QStringLiteral("UtilRepository"));
}

} // namespace

bool UtilRepository::isAdult(const QString &text)
{
    const QString lower = text.toLower();
    return lower.contains(QLatin1String("adult")) || lower.contains(QLatin1String("xxx"))
           || lower.contains(QLatin1String("porn"));
}

QString UtilRepository::defaultLockCode()
{
    return QStringLiteral(VANTIRO_DEFAULT_PIN);
}

QString UtilRepository::getLockCode() const
{
    const QString stored = m_storage.getCoreData(QString::fromLatin1(StorageKeys::lockCode));
    // An empty stored value yields the default PIN, which checkLockCode then replaces with its
    // hash on the first correct entry.
    return stored.isEmpty() ? defaultLockCode() : stored;
}

QString UtilRepository::hashLockCode(const QString &pin, const QByteArray &salt, int iterations)
{
    // Gives "pbkdf2-sha256$10000$<salt>$<hash>", the same four parts that parseRecord splits.
    return kHashScheme + QLatin1Char('$') + QString::number(iterations) + QLatin1Char('$')
           + QString::fromLatin1(salt.toBase64()) + QLatin1Char('$')
           + QString::fromLatin1(derive(pin, salt, iterations).toBase64());
}

QByteArray UtilRepository::lockSalt()
{
    const QString key = QString::fromLatin1(StorageKeys::lockCodeSalt);
    auto stored = QByteArray::fromBase64Encoding(m_storage.getCoreData(key).toLatin1(),
                                                 QByteArray::AbortOnBase64DecodingErrors);
    // A salt that is missing, not valid Base64 or shorter than 16 bytes is replaced. Existing
    // records still verify because each record carries its own salt.
    if (stored && stored.decoded.size() >= kSaltBytes)
        return stored.decoded;
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    // The 16 bytes are filled as four 32-bit words from the system generator.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()),
                                          kSaltBytes / qsizetype(sizeof(quint32)));
    // The salt is saved before use, so later PIN changes reuse it.
    m_storage.saveCoreData(key, QString::fromLatin1(salt.toBase64()));
    return salt;
}

bool UtilRepository::checkLockCode(const QString &entered)
{
    const QString record = getLockCode();
    if (const auto hashed = parseRecord(record)) {
        if (hashed->iterations == 0) {
            log().warning(QStringLiteral("the stored PIN is damaged"));
            return false;
        }
        // The record's own salt and iteration count are used, so records made with another count
        // still verify.
        const bool right = sameBytes(derive(entered, hashed->salt, hashed->iterations), hashed->hash);
        if (right)
            AdultLock::instance().unlock();
        return right;
    }
    // A PIN stored in clear text by an older version, or the default PIN.
    if (!sameBytes(entered.toUtf8(), record.toUtf8()))
        return false;
    // A clear-text PIN longer than four characters is refused by saveLockCode, stays in clear
    // text, and still unlocks.
    saveLockCode(entered);
    AdultLock::instance().unlock();
    return true;
}

bool UtilRepository::saveLockCode(const QString &pin)
{
    // The length is counted in UTF-16 units of the QString.
    if (pin.isEmpty() || pin.size() > kMaxPinLength)
        return false;
    m_storage.saveCoreData(QString::fromLatin1(StorageKeys::lockCode),
                           hashLockCode(pin, lockSalt(), kLockCodeIterations));
    return true;
}
