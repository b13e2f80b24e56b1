// Reading a settings file: the whole text is checked before TOML sees it
// (size, text), then every key and value of the parsed table. A file is taken
// whole or not at all; of its faults the one on the first line is told.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <toml++/toml.h>

#include "KalvoSettings.h"
#include "NoteName.h"
#include "PnOcttoFreq.h"
#include "SettingsWording.h"
#include "Utf8Sequence.h"

namespace {

using namespace wording;

// Whether text is one a person wrote: UTF-8 without control characters other
// than tab and line ends (which TOML does not allow anywhere either). A NUL
// byte, or bytes that are not UTF-8, make a binary file.
bool IsText(std::string_view text)
{
    while (!text.empty()) {
        const auto byte = static_cast<unsigned char>(text[0]);
        if ((byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') || byte == 0x7f) return false;
        const std::size_t length = Utf8SequenceLength(text);
        if (length == 0) return false;
        text.remove_prefix(length);
    }
    return true;
}

bool SameNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

int LineOf(const toml::node& node) { return static_cast<int>(node.source().begin.line); }
int LineOf(const toml::key& key) { return static_cast<int>(key.source().begin.line); }

std::string Decimal(std::int64_t value) { return std::to_string(value); }

// The keys of a table, in the order the file gives them.
std::vector<std::pair<const toml::key*, const toml::node*>> InFileOrder(const toml::table& table)
{
    std::vector<std::pair<const toml::key*, const toml::node*>> entries;
    for (const auto& [key, node] : table) entries.emplace_back(&key, &node);
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.first->source().begin < b.first->source().begin;
    });
    return entries;
}

// A number and the line it was read on, for the checks that need another key.
struct Located {
    double value = 0.0;
    int line = 0;
};

class Reader {
public:
    std::variant<KalvoSettings, SettingsError> Read(const toml::table& root)
    {
        std::optional<Located> amplitude;
        for (const auto& [key, node] : InFileOrder(root)) {
            const std::string_view name = key->str();
            if (name == "rate") {
                if (const auto rate = Whole(*node, name)) {
                    if (InRange(*rate, 1, 0xFFFFFFFF, *node, name)) settings_.rate = static_cast<std::uint32_t>(*rate);
                }
            } else if (name == "bits") {
                if (const auto bits = Whole(*node, name)) {
                    if (*bits == 8 || *bits == 16) {
                        settings_.bits = static_cast<std::uint16_t>(*bits);
                    } else {
                        Fail(LineOf(*node), kBits, {std::string(name)});
                    }
                }
            } else if (name == "amplitude") {
                amplitude = Finite(*node, name);
            } else if (name == "amplitude_unit") {
                if (const auto unit = Level(*node, name)) settings_.amplitudeUnit = *unit;
            } else if (name == "duration") {
                if (const auto duration = Finite(*node, name)) {
                    if (duration->value > 0.0) {
                        settings_.duration = duration->value;
                    } else {
                        Fail(duration->line, kAboveZero, {std::string(name)});
                    }
                }
            } else if (name == "duration_unit") {
                const auto unit = OneOf<DurationUnit>(
                    *node, name, {{"s", DurationUnit::Seconds}, {"ms", DurationUnit::Milliseconds}}, kDurationUnit);
                if (unit) settings_.durationUnit = *unit;
            } else if (name == "reference_a4") {
                if (const auto reference = Whole(*node, name)) {
                    if (InRange(*reference, kMinReferenceA4, kMaxReferenceA4, *node, name)) {
                        settings_.referenceA4 = static_cast<int>(*reference);
                    }
                }
            } else if (name == "signal") {
                Signals(*node);
            } else {
                Fail(LineOf(*key), kUnknownKey, {std::string(name)});
            }
        }
        if (amplitude && LevelInRange(*amplitude, settings_.amplitudeUnit, "amplitude")) {
            settings_.amplitude = amplitude->value;
        }
        if (!errors_.empty()) {
            return *std::min_element(errors_.begin(), errors_.end(),
                                     [](const SettingsError& a, const SettingsError& b) { return a.line < b.line; });
        }
        return settings_;
    }

private:
    void Fail(int line, const Wording& wording, const std::vector<std::string>& arguments = {})
    {
        errors_.push_back(MakeSettingsError(line, wording, arguments));
    }

    std::optional<std::int64_t> Whole(const toml::node& node, std::string_view name)
    {
        if (const auto* value = node.as_integer()) return value->get();
        Fail(LineOf(node), kWholeNumber, {std::string(name)});
        return std::nullopt;
    }

    bool InRange(std::int64_t value, std::int64_t low, std::int64_t high, const toml::node& node, std::string_view name)
    {
        if (value >= low && value <= high) return true;
        Fail(LineOf(node), kRange, {std::string(name), Decimal(low), Decimal(high)});
        return false;
    }

    // A number, whole or not, that is finite.
    std::optional<Located> Finite(const toml::node& node, std::string_view name)
    {
        double value = 0.0;
        if (const auto* whole = node.as_integer()) {
            value = static_cast<double>(whole->get());
        } else if (const auto* floating = node.as_floating_point()) {
            value = floating->get();
        } else {
            Fail(LineOf(node), kNumber, {std::string(name)});
            return std::nullopt;
        }
        if (!std::isfinite(value)) {
            Fail(LineOf(node), kFinite, {std::string(name)});
            return std::nullopt;
        }
        return Located{value, LineOf(node)};
    }

    std::optional<std::string> Text(const toml::node& node, std::string_view name)
    {
        if (const auto* text = node.as_string()) return text->get();
        Fail(LineOf(node), kText, {std::string(name)});
        return std::nullopt;
    }

    // One of the words a key takes (in any case), or nothing with failure.
    template <typename Value>
    std::optional<Value> OneOf(const toml::node& node, std::string_view name,
                               std::initializer_list<std::pair<std::string_view, Value>> words, const Wording& failure)
    {
        const auto text = Text(node, name);
        if (!text) return std::nullopt;
        for (const auto& [word, value] : words) {
            if (SameNoCase(*text, word)) return value;
        }
        Fail(LineOf(node), failure, {std::string(name)});
        return std::nullopt;
    }

    std::optional<LevelUnit> Level(const toml::node& node, std::string_view name)
    {
        return OneOf<LevelUnit>(node, name,
                                {{"ratio", LevelUnit::Ratio}, {"%", LevelUnit::Percent}, {"dB", LevelUnit::Decibel}},
                                kLevelUnit);
    }

    // The ranges of the amplitude fields: a ratio 0 to 1, 0 to 100 percent,
    // 0 dB or below (down to silence: the field shows -300 dB for anything lower).
    bool LevelInRange(const Located& level, LevelUnit unit, std::string_view name)
    {
        switch (unit) {
        case LevelUnit::Ratio:
            if (level.value >= 0.0 && level.value <= 1.0) return true;
            Fail(level.line, kRange, {std::string(name), "0", "1"});
            return false;
        case LevelUnit::Percent:
            if (level.value >= 0.0 && level.value <= 100.0) return true;
            Fail(level.line, kRange, {std::string(name), "0", "100"});
            return false;
        case LevelUnit::Decibel:
            if (level.value <= 0.0) return true;
            Fail(level.line, kZeroOrBelow, {std::string(name)});
            return false;
        }
        return false;
    }

    void Signals(const toml::node& node)
    {
        const auto* array = node.as_array();
        if (array != nullptr && array->empty()) return;
        if (array == nullptr || !array->is_array_of_tables()) {
            Fail(LineOf(node), kSignalTables);
            return;
        }
        for (const toml::node& element : *array) Signal(*element.as_table());
    }

    void Signal(const toml::table& table)
    {
        SignalRowSettings row;
        std::optional<std::int64_t> number;
        std::optional<Located> frequency;
        std::optional<Located> amplitude;
        int noteLine = 0;
        int temperamentLine = 0;
        for (const auto& [key, node] : InFileOrder(table)) {
            const std::string_view name = key->str();
            if (name == "row") {
                if (const auto whole = Whole(*node, name)) {
                    if (InRange(*whole, 1, kSettingsRows, *node, name)) number = *whole;
                }
            } else if (name == "frequency") {
                frequency = Finite(*node, name);
                if (frequency && !(frequency->value > 0.0)) {
                    Fail(frequency->line, kAboveZero, {std::string(name)});
                    frequency.reset();
                }
            } else if (name == "frequency_unit") {
                const auto unit = OneOf<FrequencyUnit>(
                    *node, name, {{"Hz", FrequencyUnit::Hz}, {"kHz", FrequencyUnit::kHz}}, kFrequencyUnit);
                if (unit) row.frequencyUnit = *unit;
            } else if (name == "note") {
                noteLine = LineOf(*node);
                if (const auto text = Text(*node, name)) {
                    if (const auto note = ReadNoteName(*text)) {
                        row.note = Spelling(*note);
                    } else {
                        Fail(noteLine, kNote, {*text});
                    }
                }
            } else if (name == "temperament") {
                temperamentLine = LineOf(*node);
                const auto just = OneOf<bool>(*node, name, {{"equal", false}, {"just", true}}, kTemperament);
                if (just) row.justIntonation = *just;
            } else if (name == "amplitude") {
                amplitude = Finite(*node, name);
            } else if (name == "amplitude_unit") {
                if (const auto unit = Level(*node, name)) row.amplitudeUnit = *unit;
            } else if (name == "phase") {
                // Any number of degrees: whole turns are no phase of their own.
                if (const auto degrees = Finite(*node, name)) {
                    const double turned = std::fmod(degrees->value, 360.0);
                    row.phase = turned < 0.0 ? turned + 360.0 : turned;
                    if (row.phase >= 360.0) row.phase = 0.0;
                }
            } else if (name == "mute") {
                if (const auto* mute = node->as_boolean()) {
                    row.mute = mute->get();
                } else {
                    Fail(LineOf(*node), kTrueOrFalse, {std::string(name)});
                }
            } else {
                Fail(LineOf(*key), kUnknownKey, {std::string(name)});
            }
        }
        if (frequency) row.frequency = frequency->value;
        if (frequency && noteLine != 0) Fail(std::max(frequency->line, noteLine), kFrequencyAndNote);
        if (temperamentLine != 0 && noteLine == 0) Fail(temperamentLine, kTemperamentWithoutNote);
        if (amplitude && LevelInRange(*amplitude, row.amplitudeUnit, "amplitude")) row.amplitude = amplitude->value;
        const int line = LineOf(table);
        if (!table.contains("row")) {
            Fail(line, kNoRow);
            return;
        }
        if (!number) return;
        const auto index = static_cast<std::size_t>(*number - 1);
        if (rowLines_[index] != 0) {
            Fail(LineOf(*table.get("row")), kRowTwice, {Decimal(*number), Decimal(rowLines_[index])});
            return;
        }
        rowLines_[index] = LineOf(*table.get("row"));
        settings_.rows[index] = row;
    }

    KalvoSettings settings_;
    std::array<int, kSettingsRows> rowLines_{};  // where each row was given; 0: not yet
    std::vector<SettingsError> errors_;
};

// A settings file nests a key or a value two levels at most ([[signal]] and
// its keys). The TOML library parses nesting by recursion, so a small file of
// tens of thousands of levels (a.a.a… = 1, or [[[[…) would overflow the stack
// and end the program; such a file is refused before it is parsed.
constexpr int kMaxNesting = 8;

// The line (from 1) at which a key, a table header or a value first nests
// deeper than kMaxNesting, or 0. Dots of a key or a header count as levels,
// and so do the brackets and braces of a value; nothing inside strings or
// comments counts. It reads only as much TOML as that needs: what is not
// TOML is left to the parser to refuse.
int DeepNestingLine(std::string_view text)
{
    int line = 1;
    int depth = 0;           // brackets and braces open in a value
    bool inValue = false;    // after the '=' of a key, or inside a value's brackets
    bool lineStart = true;   // nothing but blanks yet on this line
    bool inHeader = false;   // in a [table] or [[array]] header
    int keyLevels = 0;       // dots in the key or header so far
    bool inInlineKey = false;  // in a key of an inline table
    char opened[kMaxNesting + 2] = {};  // what opened each level of a value: '[' or '{'
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            lineStart = true;
            inHeader = false;
            keyLevels = 0;
            if (depth == 0) inValue = false;
            continue;
        }
        if (c == '#') {  // a comment, to the line's end
            while (i + 1 < text.size() && text[i + 1] != '\n') ++i;
            continue;
        }
        if (c == '"' || c == '\'') {  // a string: skipped, escapes and triple quotes included
            const bool triple = text.substr(i, 3) == std::string(3, c);
            const std::string close = triple ? std::string(3, c) : std::string(1, c);
            std::size_t j = i + close.size();
            while (j < text.size() && text.compare(j, close.size(), close) != 0) {
                if (c == '"' && text[j] == '\\') ++j;  // an escaped character
                if (j < text.size() && text[j] == '\n') {
                    if (!triple) break;  // an unclosed string: the parser will say so
                    ++line;
                }
                ++j;
            }
            i = std::min(j + close.size(), text.size()) - 1;
            lineStart = false;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r') continue;
        const bool first = lineStart;
        lineStart = false;
        if (inValue) {
            if (c == '[' || c == '{') {
                if (++depth > kMaxNesting) return line;
                opened[depth] = c;
                inInlineKey = c == '{';
                keyLevels = 0;
            } else if ((c == ']' || c == '}') && depth > 0) {
                --depth;
                inInlineKey = false;
            } else if (c == ',' && depth > 0 && opened[depth] == '{') {
                inInlineKey = true;  // the next key of an inline table
                keyLevels = 0;
            } else if (c == '=' && inInlineKey) {
                inInlineKey = false;
            } else if (c == '.' && inInlineKey) {
                if (++keyLevels + depth > kMaxNesting) return line;
            }
            continue;
        }
        if (first && c == '[') {
            inHeader = true;
            continue;
        }
        if (c == '.') {
            if (++keyLevels > kMaxNesting) return line;
        } else if (c == '=' && !inHeader) {
            inValue = true;
            keyLevels = 0;
        }
    }
    return 0;
}

}  // namespace

std::variant<KalvoSettings, SettingsError> ParseSettings(std::string_view text)
{
    if (text.size() > kMaxSettingsBytes) return MakeSettingsError(0, kTooLarge);
    if (!IsText(text)) return MakeSettingsError(0, kNotText);
    if (const int line = DeepNestingLine(text)) return MakeSettingsError(line, kTooDeep, {std::to_string(kMaxNesting)});
    toml::table root;
    try {
        root = toml::parse(text);
    } catch (const toml::parse_error& error) {
        // The TOML library's own words say what it expected.
        constexpr std::size_t kTomlDetailCharacters = 160;
        return MakeSettingsError(static_cast<int>(error.source().begin.line), kNotToml,
                                 {std::string(error.description())}, kTomlDetailCharacters);
    }
    if (root.empty()) return MakeSettingsError(0, kEmpty);
    return Reader().Read(root);
}

std::variant<KalvoSettings, SettingsError> ReadSettingsFile(const std::string& path)
{
    // Without a writer a FIFO would hold the open forever; it reads as empty instead.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return MakeSettingsError(0, kUnreadable, {std::strerror(errno)});
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
        static_cast<std::uintmax_t>(status.st_size) > kMaxSettingsBytes) {
        ::close(fd);
        return MakeSettingsError(0, kTooLarge);
    }
    // Devices and pipes tell no size: one byte more than the limit says enough.
    std::string text;
    char buffer[64 * 1024];
    int error = 0;
    while (text.size() <= kMaxSettingsBytes) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) error = errno;
        if (got <= 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    if (error != 0) return MakeSettingsError(0, kUnreadable, {std::strerror(error)});
    return ParseSettings(text);
}
