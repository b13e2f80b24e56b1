#include "PnOcttoFreq.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr int kSemitonesPerOctave = 12;
constexpr int kSemitoneOfA = 9;
constexpr int kOctaveOfA440 = 4;

// Ratio of each semitone to C of the same octave. The decimal values are the
// tuning itself, kept exactly as published (14 significant digits), not
// recomputed from powers of two or from fractions.
constexpr double kRatio[2][kSemitonesPerOctave] = {
    // Equal temperament: 2^(s/12).
    {1.0, 1.0594630943593, 1.1224620483094, 1.1892071150027, 1.2599210498949, 1.33483985417, 1.4142135623731,
     1.4983070768767, 1.5874010519682, 1.6817928305074, 1.7817974362807, 1.8877486253634},
    // Just intonation: 1, 16/15, 9/8, 6/5, 5/4, 4/3, 7/5, 3/2, 8/5, 5/3, 16/9, 15/8.
    {1.0, 1.0666666666667, 1.125, 1.2, 1.25, 1.3333333333333, 1.4, 1.5, 1.6, 1.6666666666667, 1.7777777777778,
     1.875},
};

// Semitone of the natural notes A..G, counted from C.
constexpr int kLetterSemitone[7] = {9, 11, 0, 2, 4, 5, 7};

}  // namespace

double PnOcttoFreq(const char* note, std::uint8_t temperament, double referenceA4)
{
    const char letter = note[0];
    int semitone = 0;
    if (letter >= 'A' && letter <= 'G') {
        semitone = kLetterSemitone[letter - 'A'];
    } else if (letter >= 'a' && letter <= 'g') {
        semitone = kLetterSemitone[letter - 'a'];
    } else {
        std::printf("PnOcttoFreq:音名の指定が不正です\n");
        return 0.0;
    }

    const char* octaveDigit = &note[2];
    switch (note[1]) {
    case '\0':
        std::printf("PnOcttoFreq:オクターブが指定されていません\n");
        return 0.0;
    case 'S':
    case 's':
        ++semitone;
        break;
    case 'F':
    case 'f':
        --semitone;
        break;
    case 'N':
    case 'n':
        break;
    default:  // no accidental: the second character is the octave
        octaveDigit = &note[1];
        break;
    }
    if (*octaveDigit < '0' || *octaveDigit > '9') {
        std::printf("PnOcttoFreq:オクターブ指定が不正です\n");
        return 0.0;
    }
    int octave = *octaveDigit - '0';

    // C flat is B of the octave below; B sharp is C of the octave above.
    if (semitone < 0) {
        semitone += kSemitonesPerOctave;
        --octave;
    } else if (semitone >= kSemitonesPerOctave) {
        semitone -= kSemitonesPerOctave;
        ++octave;
    }

    const double* ratio = kRatio[temperament];
    return referenceA4 / ratio[kSemitoneOfA] * ratio[semitone] * std::pow(2.0, octave - kOctaveOfA440);
}

