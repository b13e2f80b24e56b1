// How an unscaled sample s(n) becomes a PCM value: the normalizing factor g and
// the zero level per depth, then truncation toward zero.
#pragma once

#include <cstdint>

/// 2 pi as the double closest to it; every phase is (kTwoPi * f) * t.
inline constexpr double kTwoPi = 6.283185307179586;

/// Below this peak the sound is taken as silence (g = 0): the placeholder
/// ratio 1e-301 of an empty row must never be blown up to full scale.
inline constexpr double kSilencePeak = 1e-300;

struct SampleFormat {
    double g = 0.0;          ///< full scale / peak, or 0 for silence
    double zeroLevel = 0.0;  ///< 128 for unsigned 8-bit, 0 for signed 16-bit
    double lowest = 0.0;     ///< the range the sample's bytes can hold
    double highest = 0.0;

    /// The format of nBit-bit samples of a sound whose largest |s(n)| is peak.
    static SampleFormat ForBits(std::uint16_t nBit, double peak) noexcept
    {
        const bool eightBit = nBit == 8;
        const double fullScale = eightBit ? 127.0 : 32767.0;
        SampleFormat format;
        format.g = peak > kSilencePeak ? fullScale / peak : 0.0;
        format.zeroLevel = eightBit ? 128.0 : 0.0;
        format.lowest = eightBit ? 0.0 : -32768.0;
        format.highest = eightBit ? 255.0 : 32767.0;
        return format;
    }

    /// Amp x (s x g) + zero level (+ a dither of at most a step either way),
    /// truncated toward zero. Values beyond the sample's bytes (possible only
    /// with Amp above 1) are clipped rather than wrapped around, and never
    /// reach an undefined conversion. The one quantizer of every integer
    /// sample written (the kernels' encoding runs its operations in its order).
    std::int32_t Quantize(double amp, double s, double dither = 0.0) const noexcept
    {
        double v = amp * (s * g) + zeroLevel + dither;
        if (!(v >= lowest)) v = lowest;
        if (v > highest) v = highest;
        return static_cast<std::int32_t>(v);
    }
};
