#include "ToneArguments.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "Escaped.h"
#include "FullWidth.h"
#include "HarmonicSeries.h"
#include "KalvoSettings.h"
#include "LevelUnits.h"
#include "Messages.h"
#include "NoteName.h"
#include "PnOcttoFreq.h"
#include "ShownValues.h"
#include "ToneDocument.h"
#include "ToneMix.h"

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

// The ratio a level in unit gives, as the amplitude field takes it (the
// field's rule, ShownValues.h); nothing outside the field's range, which the
// window would clamp: a typed command is told, not corrected.
std::optional<double> LevelRatio(double n, LevelUnit unit)
{
    if (!LevelInRange(n, unit)) return std::nullopt;
    return ShownRatio(RatioOfNumber(n, unit), unit);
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

// Digits only, at most maxDigits of them (ten keep a rate within 32 bits'
// reach; a sample count takes more).
std::optional<std::uint64_t> Whole(std::string_view text, std::size_t maxDigits = 10)
{
    if (text.empty() || text.size() > maxDigits) return std::nullopt;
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

// Seconds of a clock time, H:MM:SS[.frac] or M:SS[.frac]: the first part
// any whole number, the others two digits below 60, a fraction on the
// seconds only; no sign, no exponent.
std::optional<double> ClockSeconds(std::string_view text)
{
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t colon = text.find(':', start);
        parts.push_back(text.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
        if (colon == std::string_view::npos) break;
        start = colon + 1;
    }
    if (parts.size() < 2 || parts.size() > 3) return std::nullopt;
    std::string_view last = parts.back();
    const std::size_t point = last.find('.');
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : last.substr(point + 1);
    if (point != std::string_view::npos) {
        if (fraction.empty() || !Whole(fraction, fraction.size())) return std::nullopt;
        last = last.substr(0, point);
    }
    parts.back() = last;
    double seconds = 0.0;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const std::optional<std::uint64_t> value = Whole(parts[k]);
        if (!value || (k > 0 && (parts[k].size() != 2 || *value >= 60))) return std::nullopt;
        seconds = seconds * 60.0 + static_cast<double>(*value);
    }
    if (!fraction.empty()) seconds += std::strtod(("0." + std::string(fraction)).c_str(), nullptr);
    return seconds;
}

// Seconds, as the duration field takes them: in seconds or milliseconds, and
// beyond the field's units in minutes, hours or as a clock time (each taken
// as the same number of seconds would be).
std::optional<double> Duration(const std::string& text)
{
    if (text.find(':') != std::string::npos) {
        const std::optional<double> seconds = ClockSeconds(text);
        if (!seconds) return std::nullopt;
        return DurationSeconds(*seconds, DurationUnit::Seconds);
    }
    std::string_view number = text;
    DurationUnit unit = DurationUnit::Seconds;
    double secondsPerUnit = 1.0;
    if (EndsWithNoCase(number, "ms")) {
        unit = DurationUnit::Milliseconds;
        number.remove_suffix(2);
    } else if (EndsWithNoCase(number, "min")) {
        secondsPerUnit = 60.0;
        number.remove_suffix(3);
    } else if (EndsWithNoCase(number, "h")) {
        secondsPerUnit = 3600.0;
        number.remove_suffix(1);
    } else if (EndsWithNoCase(number, "s")) {
        number.remove_suffix(1);
    }
    const std::optional<double> n = Decimal(number);
    if (!n) return std::nullopt;
    return DurationSeconds(*n * secondsPerUnit, unit);
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && EndsWithNoCase(text.substr(0, prefix.size()), prefix);
}

// The kinds a tone's prefix names; a tone without one is a sine.
struct KindName {
    std::string_view prefix;
    ToneKind kind;
};
constexpr KindName kKindNames[] = {
    {"saw:", ToneKind::Sawtooth},
    {"square:", ToneKind::Square},
    {"triangle:", ToneKind::Triangle},
    {"sweep:", ToneKind::Sweep},
};
// The noises, named alone or followed by their level or place.
constexpr KindName kNoiseNames[] = {
    {"white", ToneKind::WhiteNoise},
    {"pink", ToneKind::PinkNoise},
    {"brown", ToneKind::BrownNoise},
};

// Where a sweep's two frequencies meet: the first '-' after the first
// character that does not follow an exponent's 'e'. A frequency never ends
// in 'e' (it ends in a digit, a point or "Hz"), so 1e-3-2e-3 is 1e-3 to
// 2e-3, and a note holds no '-' at all.
std::size_t SweepDash(std::string_view text)
{
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] == '-' && text[i - 1] != 'e' && text[i - 1] != 'E') return i;
    }
    return std::string_view::npos;
}

// A placement after '@': L, R, or a pan from -1 to 1 (-1 and 1 are L and R).
std::optional<std::pair<Placement, double>> PlacementOf(std::string_view text)
{
    if (text == "L" || text == "l") return std::pair{Placement::Left, -1.0};
    if (text == "R" || text == "r") return std::pair{Placement::Right, 1.0};
    const std::optional<double> pan = Decimal(text);
    if (!pan || *pan < -1.0 || *pan > 1.0) return std::nullopt;
    if (*pan == -1.0) return std::pair{Placement::Left, -1.0};
    if (*pan == 1.0) return std::pair{Placement::Right, 1.0};
    return std::pair{Placement::Pan, *pan};
}

// The twenty signals the window makes of a settings file's rows, every row
// a signal: muted rows, and rows without a frequency or an amplitude, sound
// nothing. The document takes the file as the window does.
std::vector<Tone> RowTones(const KalvoSettings& settings)
{
    ToneDocument document;
    document.Open(settings);
    std::vector<Tone> tones;
    const SoundRequest sound = document.Sound();
    for (std::size_t k = 0; k < sound.rows.size(); ++k) {
        const SoundRow& row = sound.rows[k];
        Tone tone;
        tone.frequency = row.frequency;
        tone.ratio = row.ratio;
        tone.muted = row.muted;
        // In degrees as the document holds them, so that the phase comes out as the window's.
        if (const double degrees = document.Row(k).phase; degrees != 0.0) tone.phase = degrees;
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

bool RenderRequest::NeedsMix() const
{
    if (channels > 1 || bits > 16 || floatSamples || dither || samples) return true;
    return std::any_of(tones.begin(), tones.end(), [](const Tone& tone) {
        return tone.kind != ToneKind::Sine || tone.placement != Placement::Everywhere;
    });
}

std::vector<double> StartPhases(const RenderRequest& request)
{
    std::vector<PhasedTone> set;
    std::vector<std::size_t> members;
    for (std::size_t k = 0; k < request.tones.size(); ++k) {
        const Tone& tone = request.tones[k];
        if (tone.kind == ToneKind::Sine && !tone.muted && !tone.phase && tone.ratio != 0.0) {
            set.push_back(PhasedTone{tone.frequency, tone.ratio});
            members.push_back(k);
        }
    }
    const std::vector<double> ruled = MultitonePhases(request.phases, set, request.rate, request.SampleCount());
    std::vector<double> phases(request.tones.size(), 0.0);
    for (std::size_t m = 0; m < members.size(); ++m) phases[members[m]] = ruled[m];
    for (std::size_t k = 0; k < request.tones.size(); ++k) {
        if (const std::optional<double> degrees = request.tones[k].phase) {
            const double cycles = *degrees / 360.0;
            phases[k] = cycles - std::floor(cycles);
        }
    }
    return phases;
}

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
    std::optional<std::uint16_t> channels;
    std::optional<MixSweep::Law> sweepLaw;
    std::string samplesText;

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
            request.floatSamples = folded == "f32" || folded == "F32";
            if (request.floatSamples) {
                bits = 32;
            } else if (folded == "8" || folded == "16" || folded == "24" || folded == "32") {
                bits = static_cast<std::uint16_t>(std::stoi(folded));
            } else {
                throw Usage(_("bits per sample are 8, 16, 24, 32 or f32"), text);
            }
        } else if (option == "-c" || option == "--channels") {
            const std::string text = value();
            const std::optional<std::uint64_t> n = Whole(FoldFullWidthUtf8(text));
            if (!n || *n < 1 || *n > kMaxChannels) throw Usage(_("invalid number of channels"), text, _("1 to 8"));
            channels = static_cast<std::uint16_t>(*n);
        } else if (option == "-d" || option == "--duration") {
            durationText = value();
            duration = Duration(FoldFullWidthUtf8(durationText));
            if (!duration) {
                throw Usage(_("invalid duration"), durationText, _("for example 2, 2s, 500ms, 2min, 1h, 1:30, 1:02:03.5"));
            }
        } else if (option == "--samples") {
            samplesText = value();
            // Twenty digits would pass 64 bits; nineteen hold any count a file can.
            request.samples = Whole(FoldFullWidthUtf8(samplesText), 19);
            if (!request.samples || *request.samples == 0) {
                throw Usage(_("invalid number of samples"), samplesText, _("a whole number from 1"));
            }
        } else if (option == "--seed") {
            const std::string text = value();
            const std::optional<std::uint64_t> seed = Whole(FoldFullWidthUtf8(text), 19);
            if (!seed) throw Usage(_("invalid seed"), text, _("a whole number from 0"));
            request.seed = *seed;
        } else if (option == "--sweep") {
            const std::string text = value();
            const std::string folded = FoldFullWidthUtf8(text);
            if (folded == "lin") {
                sweepLaw = MixSweep::Law::Linear;
            } else if (folded == "log") {
                sweepLaw = MixSweep::Law::Logarithmic;
            } else {
                throw Usage(_("invalid sweep"), text, _("lin or log"));
            }
        } else if (option == "--phases") {
            const std::string text = value();
            const std::string folded = FoldFullWidthUtf8(text);
            if (folded == "zero") {
                request.phases = PhaseRule::Zero;
            } else if (folded == "schroeder") {
                request.phases = PhaseRule::Schroeder;
            } else if (folded == "newman") {
                request.phases = PhaseRule::Newman;
            } else if (folded == "low-crest") {
                request.phases = PhaseRule::LowCrest;
            } else {
                throw Usage(_("invalid phases"), text, _("zero, schroeder, newman or low-crest"));
            }
        } else if (option == "--dither") {
            flag();
            request.dither = true;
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
    // The window opens no other rate: a file's rate beyond its list is no
    // sound the window could make (and a rate of 2^31 Hz writes gigabytes
    // for a second). -r names the rate wanted instead.
    if (settings && !rate && !WindowOffersRate(settings->rate)) {
        throw UsageError{Format(_("settings file '%s': a sampling rate of %lu Hz, which the window does not offer "
                                  "(give -r to render at another rate)"),
                                Escaped(*settingsPath).c_str(), static_cast<unsigned long>(settings->rate))};
    }
    if (bits) request.bits = *bits;
    if (duration) request.duration = *duration;
    if (amp) request.amp = *amp;
    if (channels) request.channels = *channels;
    if (sweepLaw) request.sweepLaw = *sweepLaw;
    if (duration && request.samples) throw UsageError{_("-d and --samples both give the length: give one")};
    if (request.samples) durationText = samplesText;

    const double nyquist = static_cast<double>(request.rate) * 0.5;
    char half[32];
    std::snprintf(half, sizeof half, "%.10g", nyquist);
    const std::string limit = Format(_("below %s Hz"), half);
    // A frequency of a tone's text, or the message naming the whole text.
    auto frequencyIn = [&](const std::string& frequencyText, const std::string& text) {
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
        return *frequency;
    };
    std::optional<Frequency> first;
    std::size_t sines = 0;
    for (const std::string& text : toneTexts) {
        // Read in its ASCII form; a message shows the argument as it was typed.
        std::string_view rest;
        const std::string folded = FoldFullWidthUtf8(text);
        rest = folded;
        Tone tone;
        for (const KindName& name : kKindNames) {
            if (StartsWithNoCase(rest, name.prefix)) {
                tone.kind = name.kind;
                rest.remove_prefix(name.prefix.size());
                break;
            }
        }
        // A noise: white, pink or brown, then [:LEVEL][@PLACE].
        for (const KindName& name : kNoiseNames) {
            const std::string_view word = name.prefix;
            if (StartsWithNoCase(rest, word) &&
                (rest.size() == word.size() || rest[word.size()] == ':' || rest[word.size()] == '@')) {
                tone.kind = name.kind;
                rest.remove_prefix(word.size());
                break;
            }
        }
        if (tone.kind == ToneKind::Sine && ++sines > kMaxTones) throw Usage(_("at most 20 tones; the 21st"), text);
        if (const std::size_t at = rest.find('@'); at != std::string_view::npos) {
            const auto placement = PlacementOf(rest.substr(at + 1));
            if (!placement) throw Usage(_("invalid placement"), text, _("@L, @R, or a pan from @-1 to @1"));
            if (request.channels < 2) throw Usage(_("a placed tone needs two channels or more (-c 2)"), text);
            tone.placement = placement->first;
            tone.pan = placement->second;
            rest = rest.substr(0, at);
        }
        // A start phase in degrees after '~', which neither a level nor a place takes.
        if (const std::size_t tilde = rest.find('~'); tilde != std::string_view::npos) {
            std::string phaseText(rest.substr(tilde + 1));
            if (phaseText.size() > 3 && phaseText.compare(phaseText.size() - 3, 3, "deg") == 0) {
                phaseText.resize(phaseText.size() - 3);
            }
            const std::optional<double> degrees = Decimal(phaseText);
            if (!degrees || !std::isfinite(*degrees) || std::fabs(*degrees) > 1e6) {
                throw Usage(_("invalid phase"), text, _("degrees after ~, for example 440~90 or 440:0.5~-45deg"));
            }
            tone.phase = *degrees;
            rest = rest.substr(0, tilde);
        }
        if (IsNoise(tone.kind)) {
            if (tone.phase) throw Usage(_("a noise has no phase"), text);
            // A band first, two frequencies and a dash (pink:20-20kHz), which no level has.
            const std::string_view field = rest.substr(0, rest.find(':', 1));
            if (field.size() > 1 && SweepDash(field.substr(1)) != std::string_view::npos) {
                const std::string band(field.substr(1));
                const std::size_t dash = SweepDash(band);
                tone.bandLow = frequencyIn(band.substr(0, dash), text).effective;
                tone.bandHigh = frequencyIn(band.substr(dash + 1), text).effective;
                if (!(tone.bandLow < tone.bandHigh)) {
                    throw Usage(_("a noise's band must go from a lower frequency to a higher"), text,
                                _("for example pink:20-20kHz"));
                }
                if (const double lowest = LowestNoiseBandEdge(request.rate); tone.bandLow < lowest) {
                    char edge[32];
                    std::snprintf(edge, sizeof edge, "%.2f", std::ceil(lowest * 100.0) / 100.0);
                    throw Usage(_("a noise's band starts too low for the sampling rate"), text,
                                Format(_("%s Hz or above"), edge));
                }
                rest.remove_prefix(field.size());
            }
            if (!rest.empty()) {
                const std::optional<double> ratio = rest[0] == ':' ? Level(std::string(rest.substr(1))) : std::nullopt;
                if (!ratio) throw Usage(_("invalid level"), text, _("0 to 1, 0% to 100%, 0dB or below"));
                tone.ratio = *ratio;
            }
            request.tones.push_back(tone);
            continue;
        }
        const std::size_t colon = rest.find(':');
        const std::string frequencyText(rest.substr(0, colon));
        Frequency frequency;
        if (tone.kind == ToneKind::Sweep) {
            const std::size_t dash = SweepDash(frequencyText);
            if (dash == std::string::npos) {
                throw Usage(_("a sweep needs two frequencies"), text, _("for example sweep:20-20kHz, sweep:A2-A6"));
            }
            frequency = frequencyIn(frequencyText.substr(0, dash), text);
            tone.toFrequency = frequencyIn(frequencyText.substr(dash + 1), text).effective;
        } else {
            frequency = frequencyIn(frequencyText, text);
        }
        tone.frequency = frequency.effective;
        if (colon != std::string_view::npos) {
            const std::optional<double> ratio = Level(std::string(rest.substr(colon + 1)));
            if (!ratio) throw Usage(_("invalid level"), text, _("0 to 1, 0% to 100%, 0dB or below"));
            tone.ratio = *ratio;
        }
        if (request.tones.empty()) first = frequency;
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
        if (request.tones.front().kind != ToneKind::Sine) {
            throw Usage(_("--harmonics takes the harmonics of a sine, not of a waveform or a sweep"), toneTexts.front());
        }
        // As the window's harmonics command: multiples of the first tone, up
        // to the first that does not stay below half the rate; each takes the
        // first tone's level.
        std::vector<Tone> series{request.tones.front()};
        for (const Harmonic& multiple : HarmonicSeries(first->fundamental, request.rate, 1, *harmonics - 1)) {
            Tone harmonic = request.tones.front();  // its level and placement
            harmonic.frequency = AsShown(multiple.hertz, kHertzFormat);
            series.push_back(harmonic);
        }
        series.insert(series.end(), request.tones.begin() + 1, request.tones.end());
        if (std::count_if(series.begin(), series.end(), [](const Tone& t) { return t.kind == ToneKind::Sine; }) >
            static_cast<std::ptrdiff_t>(kMaxTones)) {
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
        // Options that have nothing to act on, or that cannot act on this
        // sound, are refused rather than passed over.
        const bool sweeps = std::any_of(request.tones.begin(), request.tones.end(),
                                        [](const Tone& t) { return t.kind == ToneKind::Sweep; });
        if (sweepLaw && !sweeps) throw UsageError{_("--sweep needs a sweep among the tones (sweep:F1-F2)")};
        if (request.dither && request.floatSamples) throw UsageError{_("--dither is for integer samples, not -b f32")};
        // The player streams one or two channels of 8 or 16 bits; --info
        // measures one.
        const bool windowDepth = request.bits <= 16 && !request.floatSamples;
        if (request.play && (!windowDepth || request.channels > 2)) {
            throw UsageError{_("--play plays 8 or 16 bits on one or two channels")};
        }
        if (request.info && (!windowDepth || request.channels > 1)) {
            throw UsageError{_("--info measures 8 or 16 bits on one channel")};
        }
        // The sizes the header must hold. The window's file: N x B + 36
        // bytes, and the byte rate, in 32 bits. The mix's: RF64 takes data
        // beyond 4 GiB in 64 bits, but the byte rate stays in 32.
        const double samples =
            request.samples ? static_cast<double>(*request.samples) : std::floor(request.duration * request.rate);
        const double frameBytes = static_cast<double>(request.channels) * (request.bits / 8);
        const double dataLimit = request.NeedsMix() ? 1.8e19 : 4294967295.0;
        if (samples * frameBytes + 36.0 > dataLimit || static_cast<double>(request.rate) * frameBytes > 4294967295.0) {
            throw Usage(_("a duration or sampling rate too large for a WAVE file"), durationText);
        }
        // RF64 would hold more, but the mix counts each channel's samples in 32 bits.
        if (request.NeedsMix() && samples > static_cast<double>(ToneMix::kMaxSamples)) {
            throw Usage(_("a duration or sampling rate too large for a WAVE file"), durationText,
                        _("at most 4294967296 samples a channel"));
        }
    }
    return request;
}
