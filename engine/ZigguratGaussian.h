// Gaussian values of unit variance from a counter-based generator: the value
// for a key depends on the key alone (a frame's key is a start plus the frame
// times kStep, wyrand's sequence). Marsaglia and Tsang's ziggurat in
// Doornik's form (128 layers of equal area under exp(-x²/2), the tail beyond
// 3.4426 by Marsaglia's method), exact for its uniform inputs: a draw of
// wyrand gives a layer (7 bits) and a uniform (53 bits), and 98.8 % of
// the draws are taken at once with a multiply and a compare; the others
// draw again from the next values of the key's sequence. Plain C++, inside
// the engine.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

#include "SplitMix.h"

namespace ziggurat {

constexpr int kLayers = 128;
constexpr double kTailStart = 3.442619855899;    // r: the bottom layer's right edge
constexpr double kLayerArea = 9.91256303526217e-3;  // v: each layer's area

/// x[i], the right edges of the layers (x[0] the bottom layer's v / f(r)),
/// ratio[i] = x[i + 1] / x[i], the share of layer i inside the one above,
/// and density[i] = exp(-x[i]² / 2) at each edge.
struct Tables {
    std::array<double, kLayers + 1> x{};
    std::array<double, kLayers> ratio{};
    std::array<double, kLayers + 1> density{};
    Tables()
    {
        double f = std::exp(-0.5 * kTailStart * kTailStart);
        x[0] = kLayerArea / f;
        x[1] = kTailStart;
        x[kLayers] = 0.0;
        for (int i = 2; i < kLayers; ++i) {
            x[i] = std::sqrt(-2.0 * std::log(kLayerArea / x[i - 1] + f));
            f = std::exp(-0.5 * x[i] * x[i]);
        }
        for (int i = 0; i < kLayers; ++i) ratio[i] = x[i + 1] / x[i];
        for (int i = 0; i <= kLayers; ++i) density[i] = std::exp(-0.5 * x[i] * x[i]);
    }
};

inline const Tables& TheTables()
{
    static const Tables tables;
    return tables;
}

/// The step between the keys of consecutive frames: wyrand's, whose sequence
/// of keys this is.
constexpr std::uint64_t kStep = 0xA0761D6478BD642Fu;

/// The draw of key: wyrand's output function (Wang Yi's), one 64 x 64-bit
/// product folded, half the work of splitmix64's for the common draw.
inline std::uint64_t Draw(std::uint64_t key)
{
    const unsigned __int128 product = static_cast<unsigned __int128>(key) * (key ^ 0xE7037ED1A0B428DBu);
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

/// A uniform value in [0, 1) from the top 53 bits of z.
inline double Unit(std::uint64_t z)
{
    // Through a signed integer, which x86 turns into a double in one instruction.
    return static_cast<double>(static_cast<std::int64_t>(z >> 11)) * 0x1.0p-53;
}

/// The rare draws: the tail and the wedges, drawing on from key's sequence.
/// Kept out of line, so that the common draw stays a few instructions.
[[gnu::noinline, gnu::cold]] inline double Rejected(std::uint64_t key, std::uint64_t z, const Tables& t) noexcept
{
    for (std::uint64_t draw = 1;; ++draw) {
        const int i = static_cast<int>(z & (kLayers - 1));
        const double u = 2.0 * Unit(z) - 1.0;
        if (std::fabs(u) < t.ratio[i]) return u * t.x[i];
        auto next = [&] { return split_mix::Mix(key + (draw++) * 0xD1B54A32D192ED03u); };
        if (i == 0) {
            // Beyond r: x from r's exponential tail, kept with the Gaussian's odds.
            for (;;) {
                const double a = std::log(1.0 - Unit(next())) / kTailStart;  // log of (0, 1]
                const double b = std::log(1.0 - Unit(next()));
                if (-2.0 * b >= a * a) return u < 0.0 ? a - kTailStart : kTailStart - a;
            }
        }
        // A wedge: under the density at x, a point uniform between the
        // densities at the layer's two edges (one exponential, the edges'
        // from the table).
        const double x = u * t.x[i];
        if (t.density[i + 1] + Unit(next()) * (t.density[i] - t.density[i + 1]) < std::exp(-0.5 * x * x)) return x;
        z = next();
    }
}

/// The Gaussian value of key (t: TheTables(), looked up once by the caller).
inline double Gaussian(std::uint64_t key, const Tables& t) noexcept
{
    const std::uint64_t z = Draw(key);
    const int i = static_cast<int>(z & (kLayers - 1));
    const double u = 2.0 * Unit(z) - 1.0;
    if (std::fabs(u) < t.ratio[i]) return u * t.x[i];
    return Rejected(key, z, t);
}

}  // namespace ziggurat
