// Musical pitch: a note string (letter, optional accidental, octave digit) and
// a temperament index to a frequency in hertz, with A4 tuned to 440 Hz unless
// another reference is asked for (orchestras tune anywhere from 415 to 466 Hz).
#pragma once

#include <cstdint>

/// Temperament indices.
inline constexpr std::uint8_t kEqualTemperament = 0;
inline constexpr std::uint8_t kJustIntonation = 1;

/// The standard tuning, and the range of references the program offers.
inline constexpr double kStandardA4 = 440.0;
inline constexpr int kMinReferenceA4 = 415;
inline constexpr int kMaxReferenceA4 = 466;

/// The frequency of the note in hertz, with A4 at referenceA4, or 0.0 (with a
/// line on standard output) when the string is malformed. The temperament
/// must be 0 or 1.
double PnOcttoFreq(const char* note, std::uint8_t temperament, double referenceA4 = kStandardA4);

