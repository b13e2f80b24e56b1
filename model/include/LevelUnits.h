// Relative levels as the user writes them: a ratio, a percentage or decibels,
// with the window's range (0 to 1, -300 dB to 0 dB), and the display
// precisions at which the window takes every value (ShownValues.h). The
// window's fields and the command-line renderer share these, so that the same
// texts give the same ratios, and the same sound, in both. Plain C++.
#pragma once

#include <cmath>

namespace level_units {

/// The decibel range: -300 dB (10^-15) up to 0 dB (full scale).
inline constexpr double kFloorDecibel = -300.0;
inline constexpr double kFloorRatio = 1e-15;

/// printf formats of the window's fields: frequencies in Hz and kHz; a ratio,
/// a percentage and decibels; a duration in seconds or milliseconds.
inline constexpr const char* kHertzFormat = "%.3lf";
inline constexpr const char* kKilohertzFormat = "%.6lf";
inline constexpr const char* kRatioFormat = "%.7lf";
inline constexpr const char* kPercentFormat = "%.5lf";
inline constexpr const char* kDecibelFormat = "%.3lf";
inline constexpr const char* kDurationFormat = "%.3lf";

inline double RatioOfDecibel(double dB) { return std::pow(10.0, dB * 0.05); }

/// The decibel figure shown for a ratio: -300 at and below 10^-15, 0 at and above 1.
inline double DecibelOfRatio(double ratio)
{
    if (ratio <= kFloorRatio) return kFloorDecibel;
    if (ratio >= 1.0) return 0.0;
    return 20.0 * std::log10(ratio);
}

}  // namespace level_units
