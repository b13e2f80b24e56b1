// A note as the scale panel offers it, in the spelling that kalvo-render and
// the settings files use: a letter A to G, then "#" (sharp), "b" (flat) or
// nothing, then the octave 0 to 8 ("A4", "C#5", "Bb3"). One reader for both,
// so that a file and a command line take the same notes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct NoteName {
    char letter = 'A';   ///< 'A' to 'G'
    int accidental = 0;  ///< +1 sharp, 0 natural, -1 flat
    int octave = 4;      ///< 0 to 8, the panel's octaves
};

/// The note a spelling names (its letter in either case), or nothing for any
/// other text.
std::optional<NoteName> ReadNoteName(std::string_view spelling);

/// The note's spelling, with its letter in upper case: "C#5".
std::string Spelling(const NoteName& note);

/// The note's frequency in hertz in the temperament (kEqualTemperament or
/// kJustIntonation), A4 at referenceA4, exactly as the scale panel computes it.
double NoteHertz(const NoteName& note, std::uint8_t temperament, double referenceA4);
