/*
 * Draws secret material from the kernel with getrandom and derives from it hex tokens and an
 * unbiased number below a bound. It also gives SHA-256 hex digests through OpenSSL and a
 * comparison whose loop does not depend on where two texts differ.
 */
#include "secure_random.h"

#include <cerrno>
#include <stdexcept>
#include <sys/random.h>

#include <openssl/evp.h>

namespace service {

std::string randomBytes(std::size_t count)
{
    std::string out(count, '\0');
    std::size_t filled = 0;
    while (filled < count) {
        // getrandom may fill less than asked or be interrupted, so the loop tracks how much is
        // filled and retries on EINTR; a count of 0 returns an empty string without any call.
        const ssize_t n = getrandom(out.data() + filled, count - filled, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error("no random bytes from the kernel");
        }
        filled += static_cast<std::size_t>(n);
    }
    return out;
}

std::string sha256Hex(const std::string &text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("no SHA-256 digest");
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (unsigned int i = 0; i < size; ++i) {
        // The high nibble comes first: byte 167 gives hex[10] = 'a', then hex[7] = '7'.
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

std::string randomToken(std::size_t bytes)
{
    static constexpr char hex[] = "0123456789abcdef";
    const std::string raw = randomBytes(bytes);
    std::string out;
    out.reserve(bytes * 2);
    for (unsigned char c : raw) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

std::uint32_t randomBelow(std::uint32_t bound)
{
    // Rejection sampling: values in the last incomplete run would favour the
    // small results.
    const std::uint32_t limit = UINT32_MAX - UINT32_MAX % bound;
    for (;;) {
        const std::string raw = randomBytes(4);
        // The four bytes are read least significant first; the top byte is widened to 32 bits
        // before its shift so that it is not shifted within a signed int.
        const std::uint32_t v = static_cast<unsigned char>(raw[0]) | static_cast<unsigned char>(raw[1]) << 8
            | static_cast<unsigned char>(raw[2]) << 16 | static_cast<std::uint32_t>(static_cast<unsigned char>(raw[3])) << 24;
        if (v < limit)
            return v % bound;
    }
}

bool sameSecret(const std::string &a, const std::string &b)
{
    // A length mismatch returns at once; only texts of equal length are compared in full.
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace service
