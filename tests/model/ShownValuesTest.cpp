// Values as the fields show them, read back: the precisions of each unit, the
// amplitude's range (clamped for the window, told for kalvo-render), and the
// same digits whatever the program's locale writes numbers with.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

#include "ShownValues.h"

namespace {

// A value is rounded as its unit's display would round it, then converted back. 1234.5678901 Hz is
// 1.234568 in kHz and returns as 1234.568.
TEST(ShownValues, EachUnitAtItsFieldsPrecision)
{
    struct Case {
        const char* what;
        double got;
        double expected;
    };
    const Case cases[] = {
        {"Hz to a thousandth", ShownHertz(440.00049, FrequencyUnit::Hz), 440.0},
        {"Hz rounded up", ShownHertz(1234.5678901, FrequencyUnit::Hz), 1234.568},
        {"kHz to a millihertz", ShownHertz(1234.5678901, FrequencyUnit::kHz), 1234.568},
        {"kHz below a millihertz", ShownHertz(0.0004, FrequencyUnit::kHz), 0.0},
        {"a ratio to seven places", ShownRatio(0.123456789, LevelUnit::Ratio), 0.1234568},
        {"percent to five places", ShownRatio(0.123456789, LevelUnit::Percent), 0.1234568 * 0.01 * 100.0},
        {"-6 dB shown as -6.021", ShownRatio(0.5, LevelUnit::Decibel), std::pow(10.0, -6.021 * 0.05)},
        {"silence shows -300 dB and stays silence", ShownRatio(0.0, LevelUnit::Decibel), 0.0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(c.got, c.expected) << c.what;
}

TEST(ShownValues, TheAmplitudesRange)
{
    struct Case {
        double number;
        LevelUnit unit;
        bool inRange;
        double ratio;  // as the window takes it
    };
    // Only the upper end is clamped in ratio and percent: -0.1 is out of range but comes back
    // unchanged. Decibels have no lower limit, so -400 is in range and, like -300, means a ratio
    // of 0.
    const Case cases[] = {
        {1.0, LevelUnit::Ratio, true, 1.0},         {1.5, LevelUnit::Ratio, false, 1.0},
        {-0.1, LevelUnit::Ratio, false, -0.1},      {100.0, LevelUnit::Percent, true, 1.0},
        {150.0, LevelUnit::Percent, false, 1.0},    {0.0, LevelUnit::Decibel, true, 1.0},
        {6.0, LevelUnit::Decibel, false, 1.0},      {-300.0, LevelUnit::Decibel, true, 0.0},
        {-400.0, LevelUnit::Decibel, true, 0.0},    {-20.0, LevelUnit::Decibel, true, 0.1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LevelInRange(c.number, c.unit), c.inRange) << c.number;
        EXPECT_DOUBLE_EQ(RatioOfNumber(c.number, c.unit), c.ratio) << c.number;
    }
}

TEST(ShownValues, TheSameDigitsInALocaleWithADecimalComma)
{
    // LOCPATH names the build tree's de_DE.UTF-8 (tests/CMakeLists.txt).
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr) << "the comma locale is not built";
    // Makes sure the locale really writes a comma; with a point the checks below would prove
    // nothing.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    // The results are gathered while the comma locale is active and compared only after it is put
    // back.
    const std::string text = FormatInC("%.3lf", 440.5);
    const double hertz = ShownHertz(440.5, FrequencyUnit::Hz);
    const double ratio = ShownRatio(0.25, LevelUnit::Percent);
    // The locale belongs to the whole process, so later tests would inherit the comma. The old
    // name was copied into a string because a later setlocale call may overwrite the buffer it
    // returns.
    std::setlocale(LC_NUMERIC, before.c_str());
    EXPECT_EQ(text, "440.500");
    EXPECT_DOUBLE_EQ(hertz, 440.5);
    EXPECT_DOUBLE_EQ(ratio, 0.25);
}

}  // namespace
