#pragma once

// The 62-character marker alphabet of the device service's transport text.
// The device service stand-in (tools/devserver) includes this same header:
// both sides must use exactly this order.
namespace TransportAlphabet {
inline constexpr char chars[] = "5Mzu8SaTD6kPtdyn0lxKYmXBZN79bUQR2CjEAL4gVpcs1fqJeoWi3IvOHGrFhw";
inline constexpr int size = 62;
static_assert(sizeof(chars) == size + 1);

// Position of c in the alphabet, or -1.
constexpr int indexOf(char c)
{
    for (int i = 0; i < size; ++i)
        if (chars[i] == c)
            return i;
    return -1;
}
} // namespace TransportAlphabet
