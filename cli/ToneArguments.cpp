#include "ToneArguments.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "Escaped.h"
#include "FullWidthArguments.h"
#include "KalvoSettings.h"
#include "LevelUnits.h"
#include "Messages.h"
#include "NoteName.h"
#include "PnOcttoFreq.h"

namespace {

using namespace level_units;

// What is wrong, the argument as typed (its control characters escaped) and
// what would be right.
UsageError Usage(const char* what, const std::string& argument, const std::string& hint = {})
{
    const std::string shown = Escaped(argument);
    if (hint.empty()) return {Format("%s: '%s'", what, shown.c_str())};
    return {Format(_("%s: '%s' (%s)"), what, shown.c_str(), hint.c_str())};
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix)
{
    if (text.size() < suffix.size()) return false;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        const char a = text[text.size() - suffix.size() + i];
        if (std::tolower(static_cast<unsigned char>(a)) != std::tolower(static_cast<unsigned char>(suffix[i]))) {
            return false;
        }
    }
    return true;
}

// A plain decimal number: sign, digits with at most one point, an optional
// exponent. No hexadecimal, no "inf" or "nan", nothing after it.
std::optional<double> Decimal(std::string_view text)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++digits;
        } else if (text[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        const std::size_t exponentStart = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        if (i == exponentStart) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    const std::string copy(text);
    const double value = std::strtod(copy.c_str(), nullptr);
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

// A value as the window's field shows it in format, read back: the window
// takes every entry at this precision when it plays or saves.
double AsShown(double value, const char* format)
{
    char text[400];
    std::snprintf(text, sizeof text, format, value);
    return std::strtod(text, nullptr);
}

// The ratio a level in unit gives, as the amplitude field takes it; nothing
// outside the field's range.
std::optional<double> LevelRatio(double n, LevelUnit unit)
{
    switch (unit) {
    case LevelUnit::Ratio:
        if (n < 0.0 || n > 1.0) return std::nullopt;
        return AsShown(n, kRatioFormat);
    case LevelUnit::Percent:
        if (n < 0.0 || n > 100.0) return std::nullopt;
        return AsShown(n * 0.01 * 100.0, kPercentFormat) * 0.01;
    case LevelUnit::Decibel: {
        if (n > 0.0) return std::nullopt;
        const double ratio = n <= kFloorDecibel ? 0.0 : RatioOfDecibel(n);
        const double shown = AsShown(DecibelOfRatio(ratio), kDecibelFormat);
        return shown <= kFloorDecibel ? 0.0 : RatioOfDecibel(std::min(shown, 0.0));
    }
    }
    return std::nullopt;
}

// The ratio a level's text gives, as the amplitude field takes it.
std::optional<double> Level(const std::string& text)
{
    std::string_view number = text;
    LevelUnit unit = LevelUnit::Ratio;
    if (EndsWithNoCase(number, "dB")) {
        unit = LevelUnit::Decibel;
        number.remove_suffix(2);
    } else if (EndsWithNoCase(number, "%")) {
        unit = LevelUnit::Percent;
        number.remove_suffix(1);
    }
    const std::optional<double> n = Decimal(number);
    if (!n) return std::nullopt;
    return LevelRatio(*n, unit);
}

// Hz as a frequency row in unit shows them, read back: the window takes every
// row at this precision when it plays or saves.
double ShownHertz(double hertz, FrequencyUnit unit)
{
    return unit == FrequencyUnit::kHz ? AsShown(hertz * 0.001, kKilohertzFormat) * 1000.0 : AsShown(hertz, kHertzFormat);
}

struct Frequency {
    /// Hz as the window's row holds it when its harmonics command runs: a
    /// typed number as its edit shows it (leaving the edit reads it again), a
    /// note as the scale panel computed it (its button copies the value).
    double fundamental = 0.0;
    double effective = 0.0;  ///< Hz as the window takes the row when it plays or saves
};

std::optional<Frequency> FrequencyOf(const std::string& text, bool just, double referenceA4)
{
    if (!text.empty() && std::isalpha(static_cast<unsigned char>(text[0]))) {
        const std::optional<double> note = NoteFrequency(text, just, referenceA4);
        if (!note) return std::nullopt;
        return Frequency{*note, ShownHertz(*note, FrequencyUnit::Hz)};
    }
    std::string_view number = text;
    FrequencyUnit unit = FrequencyUnit::Hz;
    if (EndsWithNoCase(number, "kHz")) {
        unit = FrequencyUnit::kHz;
        number.remove_suffix(3);
    } else if (EndsWithNoCase(number, "Hz")) {
        number.remove_suffix(2);
    }
    const std::optional<double> n = Decimal(number);
    if (!n) return std::nullopt;
    // A typed number is stored in Hz, then shown in the row's unit.
    const double hertz = ShownHertz(unit == FrequencyUnit::kHz ? *n * 1000.0 : *n, unit);
    return Frequency{hertz, hertz};
}

std::optional<std::uint64_t> Whole(std::string_view text)
{
    if (text.empty() || text.size() > 10) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

// Seconds, as the duration field takes a duration n in unit; nothing for one
// of 0 or less.
std::optional<double> DurationSeconds(double n, DurationUnit unit)
{
    if (!(n > 0.0)) return std::nullopt;
    const double secondsPerUnit = unit == DurationUnit::Milliseconds ? 0.001 : 1.0;
    const double seconds = n * secondsPerUnit;
    // The field shows the duration in its unit; a duration too short to show
    // stays as it was entered.
    const double shown = AsShown(seconds / secondsPerUnit, kDurationFormat);
    return shown > 0.0 ? shown * secondsPerUnit : seconds;
}

// Seconds, as the duration field takes them: in seconds or milliseconds.
std::optional<double> Duration(const std::string& text)
{
    std::string_view number = text;
    DurationUnit unit = DurationUnit::Seconds;
    if (EndsWithNoCase(number, "ms")) {
        unit = DurationUnit::Milliseconds;
        number.remove_suffix(2);
    } else if (EndsWithNoCase(number, "s")) {
        number.remove_suffix(1);
    }
    const std::optional<double> n = Decimal(number);
    if (!n) return std::nullopt;
    return DurationSeconds(*n, unit);
}

// Stored for an empty row's frequency or ratio, with the row muted, as the
// window does: a positive value far below any Nyquist limit keeps the set
// valid and adds no sound.
constexpr double kPlaceholder = 1e-301;

// The twenty signals the window makes of the rows, every row a signal: muted
// rows, and rows without a frequency or an amplitude, sound nothing.
std::vector<Tone> RowTones(const KalvoSettings& settings)
{
    std::vector<Tone> tones;
    for (const SignalRowSettings& row : settings.rows) {
        Tone tone{kPlaceholder, kPlaceholder, row.mute};
        double hertz = -1.0;
        if (row.note) {
            hertz = NoteFrequency(*row.note, row.justIntonation, settings.referenceA4).value_or(-1.0);
        } else if (row.frequency) {
            hertz = row.frequencyUnit == FrequencyUnit::kHz ? *row.frequency * 1000.0 : *row.frequency;
        }
        const double shown = hertz > 0.0 ? ShownHertz(hertz, row.frequencyUnit) : -1.0;
        if (shown > 0.0) {
            tone.frequency = shown;
        } else {
            tone.muted = true;
        }
        const std::optional<double> ratio =
            row.amplitude ? LevelRatio(*row.amplitude, row.amplitudeUnit) : std::nullopt;
        if (ratio) {
            tone.ratio = *ratio;
        } else {
            tone.muted = true;
        }
        tones.push_back(tone);
    }
    return tones;
}

// A number of the settings file as a message names it: 0.5, 100000.
std::string Named(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// What kalvo-render translates: the settings' messages come in English.
const char* Translated(const char* english) { return _(english); }

}  // namespace

bool IsWaveName(std::string_view name)
{
    const std::size_t slash = name.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
    // A leading dot hides a file; it does not start an extension.
    const std::size_t dot = last.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return true;
    const std::string_view extension = last.substr(dot);
    return (extension.size() == 4 && EndsWithNoCase(extension, ".wav")) ||
           (extension.size() == 5 && EndsWithNoCase(extension, ".wave"));
}

std::optional<double> NoteFrequency(const std::string& text, bool just, double referenceA4)
{
    const std::optional<NoteName> note = ReadNoteName(text);
    if (!note) return std::nullopt;
    return NoteHertz(*note, just ? kJustIntonation : kEqualTemperament, referenceA4);
}

RenderRequest ParseArguments(const std::vector<std::string>& args)
{
    RenderRequest request;
    std::vector<std::string> toneTexts;
    std::optional<std::uint64_t> harmonics;
    bool just = false;
    std::string durationText = "0.5";
    // What the options give; the settings file, when there is one, gives the rest.
    std::optional<std::string> settingsPath;
    std::optional<std::uint32_t> rate;
    std::optional<std::uint16_t> bits;
    std::optional<double> duration;
    std::optional<double> amp;

    bool optionsEnded = false;  // after "--" every argument is a tone
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (optionsEnded) {
            toneTexts.push_back(args[i]);
            continue;
        }
        if (args[i] == "--") {
            optionsEnded = true;
            continue;
        }
        std::string option = args[i];
        std::optional<std::string> attached;  // --name=value
        if (option.rfind("--", 0) == 0 && option.find('=') != std::string::npos) {
            attached = option.substr(option.find('=') + 1);
            option = option.substr(0, option.find('='));
        }
        auto value = [&]() -> std::string {
            if (attached) return *attached;
            if (i + 1 >= args.size()) throw UsageError{Format(_("option %s needs a value"), Escaped(option).c_str())};
            return args[++i];
        };
        auto flag = [&] {
            if (attached) throw Usage(_("this option takes no value"), args[i]);
        };
        if (option == "-h" || option == "--help") {
            flag();
            request.action = RenderRequest::Action::Help;
            return request;
        } else if (option == "--version") {
            flag();
            request.action = RenderRequest::Action::Version;
            return request;
        } else if (option == "-r" || option == "--rate") {
            const std::string text = value();
            const std::optional<std::uint64_t> hertz = Whole(FoldFullWidthUtf8(text));
            if (!hertz || *hertz == 0 || *hertz > 0xFFFFFFFFULL) {
                throw Usage(_("invalid sampling rate"), text, _("a whole number of Hz from 1"));
            }
            rate = static_cast<std::uint32_t>(*hertz);
        } else if (option == "-b" || option == "--bits") {
            const std::string text = value();
            const std::string folded = FoldFullWidthUtf8(text);
            if (folded != "8" && folded != "16") throw Usage(_("bits per sample are 8 or 16"), text);
            bits = static_cast<std::uint16_t>(folded == "8" ? 8 : 16);
        } else if (option == "-d" || option == "--duration") {
            durationText = value();
            duration = Duration(FoldFullWidthUtf8(durationText));
            if (!duration) throw Usage(_("invalid duration"), durationText, _("for example 2, 2s, 500ms"));
        } else if (option == "-a" || option == "--amplitude") {
            const std::string text = value();
            amp = Level(FoldFullWidthUtf8(text));
            if (!amp) throw Usage(_("invalid amplitude"), text, _("0 to 1, 0% to 100%, 0dB or below"));
        } else if (option == "-o" || option == "--output") {
            request.output = value();
            if (request.output.empty()) throw Usage(_("empty output file name"), request.output);
            if (!IsWaveName(request.output)) {
                throw Usage(_("only WAVE files are written"), request.output, _(".wav or .wave, or no extension"));
            }
        } else if (option == "--settings") {
            settingsPath = value();
        } else if (option == "--play") {
            flag();
            request.play = true;
        } else if (option == "--fade") {
            const std::string text = value();
            const std::optional<double> ms = Decimal(FoldFullWidthUtf8(text));
            if (!ms || *ms < 0.0) throw Usage(_("invalid fade"), text, _("milliseconds, 0 or more"));
            request.fadeSeconds = *ms * 0.001;
        } else if (option == "--harmonics") {
            const std::string text = value();
            harmonics = Whole(FoldFullWidthUtf8(text));
            if (!harmonics || *harmonics < 2 || *harmonics > kMaxTones) {
                throw Usage(_("invalid number of harmonics"), text, _("2 to 20"));
            }
        } else if (option == "--just") {
            flag();
            just = true;
        } else if (option == "--absolute") {
            flag();
            request.absolute = true;
        } else if (option == "--info") {
            flag();
            request.info = true;
        } else if (option == "-q" || option == "--quiet") {
            flag();
            request.quiet = true;
        } else if (option.size() > 1 && option[0] == '-' && !Decimal(FoldFullWidthUtf8(option))) {
            throw Usage(_("unknown option"), args[i]);
        } else {
            toneTexts.push_back(args[i]);
        }
    }

    // The settings file first, then what the options say over it.
    std::optional<KalvoSettings> settings;
    double referenceA4 = kStandardA4;
    if (settingsPath) {
        const auto read = ReadSettingsFile(*settingsPath);
        if (const auto* error = std::get_if<SettingsError>(&read)) {
            throw UsageError{Format(_("settings file '%s': %s"), Escaped(*settingsPath).c_str(),
                                    SettingsErrorText(*error, Translated).c_str())};
        }
        settings = std::get<KalvoSettings>(read);
        request.rate = settings->rate;
        request.bits = settings->bits;
        // The reader took only values in the fields' ranges.
        request.amp = LevelRatio(settings->amplitude, settings->amplitudeUnit).value_or(request.amp);
        request.duration = DurationSeconds(settings->duration, settings->durationUnit).value_or(request.duration);
        durationText = Named(settings->duration) + (settings->durationUnit == DurationUnit::Milliseconds ? "ms" : "s");
        referenceA4 = settings->referenceA4;
    }
    if (rate) request.rate = *rate;
    if (bits) request.bits = *bits;
    if (duration) request.duration = *duration;
    if (amp) request.amp = *amp;

    const double nyquist = static_cast<double>(request.rate) * 0.5;
    char half[32];
    std::snprintf(half, sizeof half, "%.10g", nyquist);
    const std::string limit = Format(_("below %s Hz"), half);
    std::optional<Frequency> first;
    for (const std::string& text : toneTexts) {
        if (request.tones.size() == kMaxTones) {
            throw Usage(_("at most 20 tones; the 21st"), text);
        }
        // Read in its ASCII form; a message shows the argument as it was typed.
        const std::string folded = FoldFullWidthUtf8(text);
        const std::size_t colon = folded.find(':');
        const std::string frequencyText = folded.substr(0, colon);
        const std::optional<Frequency> frequency = FrequencyOf(frequencyText, just, referenceA4);
        if (!frequency) {
            throw Usage(std::isalpha(static_cast<unsigned char>(frequencyText.empty() ? '0' : frequencyText[0]))
                            ? _("invalid note")
                            : _("invalid frequency"),
                        text, _("for example 440, 440.5Hz, 0.44kHz, A4, C#5, Bb3"));
        }
        // The window takes a frequency to 0.001 Hz: anything less is 0, no tone.
        if (!(frequency->effective > 0.0)) throw Usage(_("frequency of 0 or below"), text, _("0.001 Hz or more"));
        if (!(frequency->effective < nyquist)) throw Usage(_("frequency at or above half the sampling rate"), text, limit);
        Tone tone{frequency->effective, 1.0};
        if (colon != std::string::npos) {
            const std::optional<double> ratio = Level(folded.substr(colon + 1));
            if (!ratio) throw Usage(_("invalid level"), text, _("0 to 1, 0% to 100%, 0dB or below"));
            tone.ratio = *ratio;
        }
        if (!first) first = frequency;
        request.tones.push_back(tone);
    }
    // Tones on the command line replace the file's rows; without them the
    // rows are the signals, as the window makes them.
    if (settings && toneTexts.empty()) {
        request.tones = RowTones(*settings);
        for (std::size_t row = 0; row < request.tones.size(); ++row) {
            // The window refuses the whole set, muted rows included.
            if (!(request.tones[row].frequency < nyquist)) {
                throw UsageError{Format(_("settings file '%s': signal %zu: %s (%s)"), Escaped(*settingsPath).c_str(),
                                        row + 1, _("frequency at or above half the sampling rate"), limit.c_str())};
            }
        }
    }
    // Under --absolute a tone at 0 dB is meant to reach full scale: the
    // window's 0.8 would quietly lower every level (the file's amplitude is
    // one given, as with -a).
    if (request.absolute && !amp && !settings) request.amp = 1.0;
    if (harmonics) {
        if (!first) throw UsageError{_("--harmonics needs a first tone, the fundamental")};
        // As the window's harmonics command: multiples of the first tone, up
        // to the first that does not stay below half the rate; each takes the
        // first tone's level.
        std::vector<Tone> series{request.tones.front()};
        for (std::uint64_t k = 2; k <= *harmonics; ++k) {
            const double multiple = static_cast<double>(k) * first->fundamental;
            if (!(multiple < nyquist)) break;
            series.push_back({AsShown(multiple, kHertzFormat), request.tones.front().ratio});
        }
        series.insert(series.end(), request.tones.begin() + 1, request.tones.end());
        if (series.size() > kMaxTones) {
            throw Usage(_("at most 20 harmonics and tones together"), toneTexts.back());
        }
        for (const Tone& tone : series) {
            if (!(tone.frequency < nyquist))
                throw Usage(_("a harmonic at or above half the sampling rate"), toneTexts.front(), limit);
        }
        request.tones = series;
    }
    if (request.action == RenderRequest::Action::Render) {
        if (request.tones.empty()) throw UsageError{_("no tones (for example: kalvo-render 440 -o tone.wav)")};
        if (request.output.empty() && !request.play) {
            throw UsageError{_("nowhere to put the sound (-o FILE, -o - or --play)")};
        }
        // The sizes the header must hold: N x B + 36 bytes, and the byte rate.
        const double samples = std::floor(request.duration * request.rate);
        if (samples * (request.bits / 8) + 36.0 > 4294967295.0 ||
            static_cast<double>(request.rate) * (request.bits / 8) > 4294967295.0) {
            throw Usage(_("a duration or sampling rate too large for a WAVE file"), durationText);
        }
    }
    return request;
}
