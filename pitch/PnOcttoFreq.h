// Musical pitch: a note string (letter, optional accidental, octave digit) and
// a temperament index to a frequency in hertz, with A4 tuned to 440 Hz.
#pragma once

#include <cstdint>
#include <string>

/// Temperament indices.
inline constexpr std::uint8_t kEqualTemperament = 0;
inline constexpr std::uint8_t kJustIntonation = 1;

/// The frequency of the note in hertz, or 0.0 (with a line on standard output)
/// when the string is malformed. The temperament must be 0 or 1.
double PnOcttoFreq(const char* note, std::uint8_t temperament);

/// The three-character note string of the scale panel's selections: letter
/// index into "bagfedc", accidental index into "snf" (sharp, natural, flat),
/// octave index 0..8 standing for the octaves 8 down to 0.
std::string NoteString(int letterIndex, int accidentalIndex, int octaveIndex);
