// Byte k (0 = least significant) of a value's two's complement bits: how every
// integer of our files is laid out, in the header and in the samples alike.
#pragma once

#include <cstdint>

inline unsigned char LittleEndianByte(std::int32_t value, unsigned k)
{
    return static_cast<unsigned char>(static_cast<std::uint32_t>(value) >> (8 * k));
}
