// Settings files (.kalvo): everything the window's fields show, kept as a
// TOML text that a person can read and edit, and read back exactly. The window
// opens and saves them; kalvo-render renders them (--settings). Plain C++.
//
// Every value is kept as the field shows it, in the unit its list shows: a row
// showing 0.440000 in [kHz] holds frequency 0.44 with FrequencyUnit::kHz. Its
// value in the field's own unit is then: a frequency in hertz, frequency
// (Hz) or frequency x 1000 (kHz); an amplitude as a ratio, amplitude (ratio),
// amplitude x 0.01 (percent) or 10^(amplitude / 20) (dB); a duration in
// seconds, duration (s) or duration x 0.001 (ms). Values are written so that
// they read back to the identical double.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The units in the order of the window's unit lists: a unit's number is the
// index of its item.
enum class FrequencyUnit { Hz, kHz };
/// The units of the amplitude rows and of the overall amplitude: なし, [%], [dB].
enum class LevelUnit { Ratio, Percent, Decibel };
enum class DurationUnit { Seconds, Milliseconds };

/// The twenty rows of the window.
inline constexpr std::size_t kSettingsRows = 20;

/// The sampling rates the window's list offers, in its order. A file may
/// hold any rate (kalvo-render's -r takes any); the window opens only these,
/// and kalvo-render renders a file's rate only when it is one of them, or
/// when -r replaces it.
inline constexpr std::array<std::uint32_t, 7> kWindowRates{8000, 11025, 16000, 22050, 32000, 44100, 48000};

constexpr bool WindowOffersRate(std::uint32_t rate)
{
    for (const std::uint32_t offered : kWindowRates) {
        if (offered == rate) return true;
    }
    return false;
}

/// One signal row: what its frequency, amplitude and mute fields show.
struct SignalRowSettings {
    /// In frequencyUnit, as the row shows it; nothing: an empty frequency (or a note's, see note).
    std::optional<double> frequency;
    FrequencyUnit frequencyUnit = FrequencyUnit::Hz;
    /// The scale panel's note the frequency came from, spelled "A4", "C#5", "Bb3" (letter in
    /// upper case, octave 0 to 8), with frequency empty: whoever reads the settings computes
    /// its frequency, in the temperament below with A4 at referenceA4, as the panel does.
    std::optional<std::string> note;
    /// The note's temperament: just intonation (純正律) instead of equal temperament (平均律).
    /// Kept only with a note.
    bool justIntonation = false;
    /// In amplitudeUnit, as the row shows it; nothing: an empty amplitude.
    std::optional<double> amplitude;
    LevelUnit amplitudeUnit = LevelUnit::Ratio;
    bool mute = false;
    /// Where the row's sine starts in its cycle, in degrees, 0 up to 360
    /// (written only when not 0, so that a file of rows in phase is as before).
    double phase = 0.0;

    bool operator==(const SignalRowSettings&) const = default;
};

/// The whole window: the output settings, the reference pitch and the rows.
/// The defaults are the window's at start.
struct KalvoSettings {
    /// Hz; any whole number from 1 that kalvo-render takes (the window lists
    /// 8000, 11025, 16000, 22050, 32000, 44100 and 48000).
    std::uint32_t rate = 11025;
    std::uint16_t bits = 16;  ///< 8 or 16
    double amplitude = 0.8;   ///< the overall amplitude, in amplitudeUnit
    LevelUnit amplitudeUnit = LevelUnit::Ratio;
    double duration = 0.5;  ///< in durationUnit, greater than 0
    DurationUnit durationUnit = DurationUnit::Seconds;
    int referenceA4 = 440;  ///< Hz, what notes are tuned to: 415 to 466
    /// Rows 1 to 20 (rows[0] is row 1).
    std::array<SignalRowSettings, kSettingsRows> rows;

    bool operator==(const KalvoSettings&) const = default;
};

/// What is wrong with a file, and where.
struct SettingsError {
    /// The line at fault, from 1; 0 when the whole file is (too large, unreadable, not text, empty).
    int line = 0;
    /// The window's message, in Japanese, the line first: "3 行目: 不明なキー 'foo' です".
    std::string message;
    /// The same message in parts, for a program that speaks its user's
    /// language (kalvo-render): an English format, one %s for each argument,
    /// that the program's message catalogue translates (see SettingsErrorText).
    const char* format = "";
    std::vector<std::string> arguments;
};

/// The largest settings file read: far more than the longest the window writes.
inline constexpr std::size_t kMaxSettingsBytes = 1024 * 1024;

/// Reads the text of a settings file. Refuses more than kMaxSettingsBytes,
/// a binary text (NUL bytes, not UTF-8) and a text without a single setting.
/// Keys left out keep their defaults; rows left out are empty. Units and
/// temperaments are read in any case ("khz"), a note's letter too ("c#5"
/// gives "C#5"); a whole number serves where a number goes.
std::variant<KalvoSettings, SettingsError> ParseSettings(std::string_view text);

/// Reads a settings file; refuses one larger than kMaxSettingsBytes before
/// reading it, and one that cannot be read.
std::variant<KalvoSettings, SettingsError> ReadSettingsFile(const std::string& path);

/// A settings file's text, with comments naming every key, unit and range;
/// ParseSettings reads it back to settings exactly. Rows that hold nothing
/// but the defaults are left out.
std::string SettingsText(const KalvoSettings& settings);

/// Writes SettingsText into path: all of it or, on a failure, nothing (the
/// old file stays as it was), through a new file renamed over the old one
/// (ReplacingFile; only where no new file can take its place, as another
/// user's file or a folder that takes no new file, is it rewritten in place,
/// its room reserved first). False with failure set to the window's message,
/// in Japanese, when the file could not be written.
bool WriteSettingsFile(const std::string& path, const KalvoSettings& settings, std::string& failure);

/// The error's message, the line first, its format and the line's passed
/// through translate (a message catalogue's lookup): English with none.
std::string SettingsErrorText(const SettingsError& error, const char* (*translate)(const char*) = nullptr);
