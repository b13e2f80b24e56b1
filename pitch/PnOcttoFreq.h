// Musical pitch: a note string (letter, optional accidental, octave digit) and
// a temperament index to a frequency in hertz, with A4 tuned to 440 Hz.
#pragma once

#include <cstdint>

/// Temperament indices.
inline constexpr std::uint8_t kEqualTemperament = 0;
inline constexpr std::uint8_t kJustIntonation = 1;

/// The frequency of the note in hertz, or 0.0 (with a line on standard output)
/// when the string is malformed. The temperament must be 0 or 1.
double PnOcttoFreq(const char* note, std::uint8_t temperament);

