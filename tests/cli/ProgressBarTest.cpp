// The progress bar: drawn only where asked and only once the render has run
// for a moment, throttled in between, always showing its end, and its line
// finished when it goes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "ProgressBar.h"

namespace {

using namespace std::chrono_literals;

// What a bar wrote to a file of its own, given the reports.
std::string Drawn(bool draw, std::chrono::milliseconds after, const std::vector<double>& reports)
{
    std::FILE* out = std::tmpfile();
    {
        ProgressBar bar(out, draw, after);
        for (double done : reports) bar.Report(done);
    }
    std::string text(static_cast<std::size_t>(std::ftell(out)), '\0');
    std::rewind(out);
    text.resize(std::fread(text.data(), 1, text.size(), out));
    std::fclose(out);
    return text;
}

TEST(ProgressBar, DrawsWhereAskedAndOnceTheMomentHasPassed)
{
    const std::string empty = "[                                        ]   0%";
    const std::string full = "[########################################] 100%";
    struct Case {
        const char* what;
        bool draw;
        std::chrono::milliseconds after;
        std::vector<double> reports;
        std::string expected;
    };
    const Case cases[] = {
        {"not a terminal", false, 0ms, {0.0, 0.5, 1.0}, ""},
        {"a render shorter than the moment", true, 1h, {0.0, 0.5, 1.0}, ""},
        // Reports come faster than ten a second: the middle one is not drawn, the end is.
        {"the first report and the end", true, 0ms, {0.0, 0.5, 1.0}, "\rwriting " + empty + "\rwriting " + full + "\n"},
        {"a bar that is drawn only at its end", true, 0ms, {1.0}, "\rwriting " + full + "\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Drawn(c.draw, c.after, c.reports), c.expected) << c.what;
    }
}

}  // namespace
