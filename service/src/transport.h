#pragma once

#include <optional>
#include <string>

// The scrambled transport text of the device service: base64 of the JSON text
// with a run of filler characters inserted, and two markers at the end giving
// the insertion position and the filler length.
namespace transport {

// Standard (padded) base64 of the bytes of `json`, with filler inserted.
std::string encode(const std::string &json);
// The same from the base64 text itself (at least 44 characters long).
std::string scramble(const std::string &base64);

// The JSON text carried by `text`; nothing when the text is malformed (a marker
// outside the alphabet, too short, an empty head or tail, or invalid base64).
// The JSON text itself is not checked here.
std::optional<std::string> decode(const std::string &text);

// Strict standard base64 (used for the device identity too).
std::string toBase64(const std::string &bytes);
std::optional<std::string> fromBase64(const std::string &text);

} // namespace transport
