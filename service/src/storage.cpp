/*
 * Holds the helpers the storage back ends share: parsing a playlist id, refusing a newer schema,
 * and making a new device's address and key.
 */
#include "storage.h"

#include "secure_random.h"

#include <algorithm>
#include <cstdio>

namespace service {

bool parsePlaylistId(const std::string &text, long long *id)
{
    // At most 18 digits always fit a long long, so std::stoll cannot overflow; empty text is
    // refused.
    if (text.empty() || text.size() > 18
        || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    *id = std::stoll(text);
    return true;
}

std::string newerSchemaRefusal(int found, int known)
{
    if (found <= known)
        return {};
    return "the database has schema version " + std::to_string(found) + ", newer than this program's "
        + std::to_string(known) + "; use the newer program or a backup";
}

std::string randomMacAddress()
{
    std::string b = randomBytes(6);
    // Clears the multicast bit and sets the locally administered one, so 0xFF becomes 0xFE.
    b[0] = static_cast<char>((static_cast<unsigned char>(b[0]) & 0xfc) | 0x02);
    char mac[18];
    std::snprintf(mac, sizeof mac, "%02X:%02X:%02X:%02X:%02X:%02X", static_cast<unsigned char>(b[0]),
                  static_cast<unsigned char>(b[1]), static_cast<unsigned char>(b[2]),
                  static_cast<unsigned char>(b[3]), static_cast<unsigned char>(b[4]),
                  static_cast<unsigned char>(b[5]));
    return mac;
}

// Six digits, from 100000 to 999999, as long as randomBelow stays below its bound.
std::string randomDeviceKey() { return std::to_string(100000 + randomBelow(900000)); }

} // namespace service
