// Start phases for a set of sines that keep its peak low against its RMS (its
// crest factor), so that a test signal carries more energy without clipping.
// Schroeder's and Newman's are formulas; LowCrest searches, from Schroeder's,
// by clipping the peaks of the sum and taking each tone's phase from what is
// left, for a bounded number of rounds, keeping the best it found. Every
// rule is deterministic: the same tones give the same phases. Plain C++.
#pragma once

#include <cstdint>
#include <vector>

enum class PhaseRule { Zero, Schroeder, Newman, LowCrest };

/// One sine of the set.
struct PhasedTone {
    double frequency = 0.0;  ///< Hz
    double level = 1.0;      ///< its amplitude (the sign is part of its phase)
};

/// Each tone's start phase in cycles (0 … 1) for a sine, sin(2 pi (f n / rate
/// + phase)), under rule. Schroeder's and Newman's are defined for tones in
/// order of frequency: the tones are taken so, whatever order they came in.
/// LowCrest measures the sum over at most kLowCrestSeconds of samples at rate
/// (fewer when samples says the sound is shorter).
std::vector<double> MultitonePhases(PhaseRule rule, const std::vector<PhasedTone>& tones, std::uint32_t rate,
                                    std::uint64_t samples);

/// How long a stretch of the sound the low-crest search looks at, and how many rounds it takes.
inline constexpr double kLowCrestSeconds = 0.25;
inline constexpr int kLowCrestRounds = 200;
