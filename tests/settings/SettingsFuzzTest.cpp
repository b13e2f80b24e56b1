// Mutated settings files, from a fixed seed so that a failure is found again:
// whatever a file holds, the reader gives settings or one error with a line
// in the file, and never crashes or hangs (the sanitizer build watches its
// memory). Nesting is what crashed the TOML library, so the mutations lean
// on the characters that nest, besides flips, cuts and copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <variant>

#include "KalvoSettings.h"

namespace {

// A file with every key the window writes, and rows in both ways (frequency, note).
std::string FullFile()
{
    std::string text =
        "rate = 44100\nbits = 16\namplitude = -3.5\namplitude_unit = \"dB\"\nduration = 1500\n"
        "duration_unit = \"ms\"\nreference_a4 = 442.0\n";
    for (int row = 1; row <= 20; ++row) {
        text += "\n[[signal]]\nrow = " + std::to_string(row) + "\n";
        if (row % 3 == 0) {
            text += "note = \"C#" + std::to_string(row % 9) + "\"\ntemperament = \"just\"\n";
        } else {
            text += "frequency = " + std::to_string(row * 110) + ".25\nfrequency_unit = \"Hz\"\n";
        }
        text += "amplitude = " + std::to_string(100 / row) + "\namplitude_unit = \"%\"\nmute = " +
                (row % 4 == 0 ? "true" : "false") + "\n";
    }
    return text;
}

std::string Mutated(const std::string& base, std::mt19937& random)
{
    static const std::string kNesting[] = {"[", "]", "[[", "]]", "{", "}", "a.", ".", "= [", "= {", "\"", "'''",
                                           "\n", "=", ",", "\\u", "#"};
    std::string text = base;
    const auto place = [&] { return std::uniform_int_distribution<std::size_t>(0, text.size())(random); };
    const int edits = std::uniform_int_distribution<int>(1, 3)(random);
    for (int e = 0; e < edits; ++e) {
        switch (std::uniform_int_distribution<int>(0, 4)(random)) {
        case 0:  // a byte changed: mostly to a printable one, which the parser gets past the text check
            if (!text.empty()) {
                text[place() % text.size()] =
                    static_cast<char>(random() % 10 == 0 ? random() & 0xFF : ' ' + random() % 95);
            }
            break;
        case 1: {  // a piece cut out
            const std::size_t at = place();
            text.erase(at, std::uniform_int_distribution<std::size_t>(0, 64)(random));
            break;
        }
        case 2: {  // a piece copied elsewhere
            const std::size_t at = place();
            const std::string piece = text.substr(at, std::uniform_int_distribution<std::size_t>(1, 200)(random));
            text.insert(place(), piece);
            break;
        }
        default: {  // something that nests or quotes, many times over
            const std::string& what = kNesting[random() % std::size(kNesting)];
            // Mostly a few (what the parser must read), now and then thousands.
            const int times = 1 << std::uniform_int_distribution<int>(0, 12)(random);
            std::string run;
            for (int k = 0; k < times; ++k) run += what;
            text.insert(place(), run);
            break;
        }
        }
    }
    return text;
}

// What the reader says of one file, checked: settings, or an error with a message and a line within the file.
void ReadChecked(const std::string& text)
{
    const auto read = ParseSettings(text);
    if (const auto* error = std::get_if<SettingsError>(&read)) {
        EXPECT_FALSE(error->message.empty());
        const auto lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
        EXPECT_GE(error->line, 0);
        EXPECT_LE(error->line, lines);
    }
}

TEST(SettingsFuzz, NoMutatedFileCrashesTheReader)
{
    std::mt19937 random(20261218);
    const std::string bases[] = {FullFile(), "rate = 8000\n[[signal]]\nrow = 1\nfrequency = 440\n",
                                 "bits = 8\nduration = 2\nreference_a4 = 440\n"};
    for (int i = 0; i < 600; ++i) {
        const std::string text = Mutated(bases[i % std::size(bases)], random);
        SCOPED_TRACE(testing::Message() << "mutation " << i << " (seed 20261218)");
        ReadChecked(text);
        if (HasFatalFailure()) return;
    }
}

TEST(SettingsFuzz, NestingOfEveryKindAtEveryDepthIsReadOrRefused)
{
    // From just within what the reader takes to far past what the TOML library's stack would.
    for (const int depth : {7, 8, 9, 64, 1000, 50000}) {
        SCOPED_TRACE(depth);
        const auto repeated = [depth](const std::string& piece) {
            std::string text;
            for (int k = 0; k < depth; ++k) text += piece;
            return text;
        };
        for (const std::string& text :
             {repeated("a.") + "a = 1\n", "[" + repeated("a.") + "a]\n", "[[" + repeated("a.") + "a]]\n",
              "x = " + repeated("[") + repeated("]") + "\n", "x = " + repeated("{a = ") + "1" + repeated("}") + "\n",
              "x = " + repeated("[{a = ") + "1" + repeated("}]") + "\n", "x = [\n" + repeated("[\n") + "\n",
              "x = " + repeated("[") + "\n", "[[signal]]\nrow = 1\n" + repeated("a.") + "a = 1\n"}) {
            ReadChecked(text);
        }
    }
}

}  // namespace
