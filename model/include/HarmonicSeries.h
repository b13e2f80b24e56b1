// The harmonics command of the window and kalvo-render's --harmonics: the
// multiples of a fundamental that stay below half the rate. Plain C++.
#pragma once

#include <cstdint>
#include <vector>

struct Harmonic {
    int number;    ///< n: the harmonic is n times the fundamental
    double hertz;  ///< n x the fundamental, before any row shows it
};

/// Harmonics 1 + step, 1 + 2 step, … of fundamental (Hz, above 0), at most
/// count of them, up to the first that does not stay below half of rate: the
/// series stops there, so a higher one never follows a gap.
std::vector<Harmonic> HarmonicSeries(double fundamental, std::uint32_t rate, int step, std::size_t count);
