/*
 * Each token packs a running read number and a property above the base, and each property keeps
 * the first read number whose answer counts; accept() splits a token back apart and compares it
 * with that floor, which hold() sets beyond reach.
 */
#include "player/property_reads.h"

#include <limits>

namespace {
constexpr int kPropertyBits = 8;
constexpr quint64 kHeld = std::numeric_limits<quint64>::max();
} // namespace

quint64 PropertyReads::ask(int property)
{
    // Example: base 1000 and read number 2 of property 5 give 1000 + (2 << 8) + 5 = 1000 + 512 + 5
    // = 1517.
    return m_base + ((m_next++) << kPropertyBits) + quint64(property);
}

quint64 PropertyReads::askAfterChange(int property)
{
    m_floor[property] = m_next;
    return ask(property);
}

void PropertyReads::hold(int property)
{
    m_floor[property] = kHeld;
}

bool PropertyReads::isHeld(int property) const
{
    return m_floor.value(property) == kHeld;
}

std::optional<int> PropertyReads::accept(quint64 token) const
{
    if (!owns(token))
        return std::nullopt;
    const quint64 offset = token - m_base;
    const int property = int(offset & ((1u << kPropertyBits) - 1));
    const quint64 number = offset >> kPropertyBits;
    if (number < m_floor.value(property, 0))
        return std::nullopt;
    return property;
}
