// The raised-cosine fade in and out that a render may put on its ends, so
// that the sound starts and ends at silence without a click: the one rule for
// the window's renders and kalvo-render's. Plain C++.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "SampleFormat.h"

/// Frames in each fade: seconds at the rate, rounded, at most half of the
/// sound's frames; none for seconds of 0 or less.
inline std::uint64_t FadeFrames(double seconds, double rate, std::uint64_t frames)
{
    if (!(seconds > 0.0)) return 0;
    // Compared in double, so that no duration can overflow an integer.
    const double wanted = std::round(seconds * rate);
    return static_cast<std::uint64_t>(std::min<double>(wanted, static_cast<double>(frames / 2)));
}

/// The gain at frame n of frames with fades of fade frames: 0.5 (1 - cos(pi k
/// / fade)) for the k-th frame from either end, k below fade; 1 elsewhere.
inline double FadeGain(std::uint64_t n, std::uint64_t frames, std::uint64_t fade)
{
    const std::uint64_t k = std::min(n, frames - 1 - n);
    if (k >= fade) return 1.0;
    return 0.5 * (1.0 - std::cos(kTwoPi / 2.0 * static_cast<double>(k) / static_cast<double>(fade)));
}
