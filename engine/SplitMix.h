// splitmix64's output function and increment: the counter-based generator
// behind the dither and the noises, whose every value is a function of its
// key alone. Plain C++, inside the engine.
#pragma once

#include <cstdint>

namespace split_mix {

/// A bijection of 64-bit values whose every output bit depends on every input bit.
constexpr std::uint64_t Mix(std::uint64_t z)
{
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

/// splitmix64's increment.
inline constexpr std::uint64_t kGoldenGamma = 0x9E3779B97F4A7C15u;

}  // namespace split_mix
