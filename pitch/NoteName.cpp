/*
 * Turns a note's spelling into a checked letter, accidental and octave, and such a note back into
 * text or hertz. ReadNoteName alone checks ranges; the other two functions rely on them, as an
 * octave above 9 would not give a digit.
 */
#include "NoteName.h"

#include <cstdint>

#include "PnOcttoFreq.h"

std::optional<NoteName> ReadNoteName(std::string_view spelling)
{
    if (spelling.size() < 2 || spelling.size() > 3) return std::nullopt;
    char letter = spelling[0];
    if (letter >= 'a' && letter <= 'g') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'G') return std::nullopt;
    int accidental = 0;
    // "Bb3" gives B, -1 and 3, while "bb" skips this and fails the octave test.
    if (spelling.size() == 3) {
        if (spelling[1] == '#') {
            accidental = 1;
        } else if (spelling[1] == 'b') {
            accidental = -1;
        } else {
            return std::nullopt;
        }
    }
    const char octave = spelling.back();
    if (octave < '0' || octave > '8') return std::nullopt;
    return NoteName{letter, accidental, octave - '0'};
}

std::string Spelling(const NoteName& note)
{
    std::string text(1, note.letter);
    if (note.accidental > 0) text += '#';
    if (note.accidental < 0) text += 'b';
    return text + static_cast<char>('0' + note.octave);
}

double NoteHertz(const NoteName& note, std::uint8_t temperament, double referenceA4)
{
    // PnOcttoFreq's own code: letter, s/n/f, octave digit.
    const char code[] = {note.letter, note.accidental > 0 ? 's' : note.accidental < 0 ? 'f' : 'n',
                         static_cast<char>('0' + note.octave), '\0'};
    // "Cb4" goes in as "Cf4" and comes back as the B of octave 3.
    return PnOcttoFreq(code, temperament, referenceA4);
}
