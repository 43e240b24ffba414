#pragma once
// What the demo catalogue's files share: ids as text, a stable hash, the
// names of the served pictures and the plots of programmes and titles.

#include <cstdint>
#include <string>
#include <vector>

namespace catalog {

inline std::uint64_t mix(std::uint64_t x)
{
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

inline std::string idText(long long id) { return std::to_string(id); }

inline constexpr int kPosters = 8;
inline constexpr int kLogos = 6;

inline std::string posterName(long long n) { return "poster" + std::to_string(n % kPosters + 1) + ".jpg"; }
inline std::string logoName(long long n) { return "logo" + std::to_string(n % kLogos + 1) + ".png"; }

inline const std::vector<const char *> kDescriptions = {
    "A look at the stories of the day with reports from around the world.",
    "Highlights, interviews and analysis from the studio.",
    "Everything you need to know, presented live.",
    "An episode full of surprises — with a few accents: café, naïve, jalapeño.",
    "Guests, music and conversation in front of a studio audience.",
};

} // namespace catalog
