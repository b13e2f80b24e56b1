// What kalvo-render is asked to do, read from its command line. Every value
// is taken at the precision at which the window takes it (what its fields
// show), so that the same settings give the same bytes from both.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct Tone {
    double frequency = 0.0;  ///< Hz, as the window's row would hold it
    double ratio = 1.0;      ///< level, 0 … 1: relative to the other tones, or to full scale (--absolute)
    bool muted = false;      ///< a row of a settings file that sounds nothing, as the window's muted and empty rows
};

struct RenderRequest {
    enum class Action { Render, Help, Version };
    Action action = Action::Render;
    // The window's defaults.
    std::uint32_t rate = 11025;
    std::uint16_t bits = 16;
    double duration = 0.5;  ///< seconds
    double amp = 0.8;  ///< 1 under --absolute unless given
    /// The tones of the command line, or the twenty rows of a settings file.
    std::vector<Tone> tones;
    /// Each tone's ratio is its own peak relative to full scale and the sum
    /// is not normalized; the window's way (false) scales the sum to full scale.
    bool absolute = false;
    double fadeSeconds = 0.0;
    std::string output;  ///< a file name, "-" for standard output, empty for none
    bool play = false;
    bool info = false;
    bool quiet = false;
};

/// A malformed command line: the message names the offending argument.
struct UsageError {
    std::string message;
};

/// The most tones a command takes: as many as the window has rows, so that
/// every command has its window equivalent.
inline constexpr std::size_t kMaxTones = 20;

/// Whether name is one for the files this program writes: its last part ends
/// in .wav or .wave (in any case) or has no extension (as /dev/null, or a
/// name a script chose). Any other extension promises a format it would not get.
bool IsWaveName(std::string_view name);

/// Reads the arguments after the program's name; "--" ends the options.
/// Values are read in their ASCII forms (FullWidthArguments.h), so that ４４０
/// is 440; option names and file names are taken as they are. Throws
/// UsageError, whose message shows the argument as it was given.
RenderRequest ParseArguments(const std::vector<std::string>& args);

/// The frequency of a note spelled as the scale panel offers it (letter A-G,
/// then "#" or "b" or nothing, then octave 0-8), in the panel's temperament;
/// nothing for any other text. A4 sounds at referenceA4.
std::optional<double> NoteFrequency(const std::string& text, bool just, double referenceA4 = 440.0);
