#pragma once

#include <cstdint>
#include <string>

// Secrets (device keys, session and form tokens) come from the kernel's
// random source, never from a seeded generator.
namespace service {

// `count` random bytes; throws std::runtime_error when the kernel has none to give.
std::string randomBytes(std::size_t count);

// `bytes` random bytes written as lower-case hexadecimal.
std::string randomToken(std::size_t bytes = 32);

// A uniformly drawn whole number from 0 to bound - 1 (bound > 0).
std::uint32_t randomBelow(std::uint32_t bound);

// The SHA-256 digest of `text` as lower-case hexadecimal.
std::string sha256Hex(const std::string &text);

// Equal texts, compared in a time that does not depend on where they differ.
bool sameSecret(const std::string &a, const std::string &b);

} // namespace service
