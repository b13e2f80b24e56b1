/*
 * Prints numbers as the fields show them and reads them back, so that a value can be reduced to
 * what its text says. FormatInC and ReadInC form the round trip in AsShown, independent of the
 * user's locale; ShownHertz and ShownRatio wrap it in the unit conversions.
 */
#include "ShownValues.h"

#include <locale.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "LevelUnits.h"

namespace {

locale_t CLocale()
{
    // Created on the first call and shared from then on; it is never freed.
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", nullptr);
    return cLocale;
}

}  // namespace

std::string FormatInC(const char* format, double value)
{
    // The "C" locale for this thread only, just while printing.
    const locale_t previous = ::uselocale(CLocale());
    char text[400];  // "%.7lf" of the largest double is 317 characters
    // snprintf takes no locale argument, hence the switch of the thread's locale around it; a
    // decimal comma would make ReadInC stop at the comma.
    const int length = std::snprintf(text, sizeof text, format, value);
    ::uselocale(previous);
    if (length < 0) return {};
    // snprintf returns the length the full text would have had, so the copy is capped at what the
    // buffer holds without its terminator.
    return std::string(text, std::min<std::size_t>(static_cast<std::size_t>(length), sizeof text - 1));
}

// Reading stops at the first character that does not fit a number, and text with no number at all
// gives 0.
double ReadInC(const char* text) { return ::strtod_l(text, nullptr, CLocale()); }

double AsShown(double value, const char* format) { return ReadInC(FormatInC(format, value).c_str()); }

double ShownHertz(double hertz, FrequencyUnit unit)
{
    return unit == FrequencyUnit::kHz ? AsShown(hertz * 0.001, level_units::kKilohertzFormat) * 1000.0
                                      : AsShown(hertz, level_units::kHertzFormat);
}

const char* LevelFormat(LevelUnit unit)
{
    switch (unit) {
    case LevelUnit::Percent:
        return level_units::kPercentFormat;
    case LevelUnit::Decibel:
        return level_units::kDecibelFormat;
    case LevelUnit::Ratio:
        break;
    }
    return level_units::kRatioFormat;
}

double NumberOfRatio(double ratio, LevelUnit unit)
{
    switch (unit) {
    case LevelUnit::Percent:
        return ratio * 100.0;
    case LevelUnit::Decibel:
        return level_units::DecibelOfRatio(ratio);
    case LevelUnit::Ratio:
        break;
    }
    return ratio;
}

bool LevelInRange(double number, LevelUnit unit)
{
    switch (unit) {
    case LevelUnit::Percent:
        return number >= 0.0 && number <= 100.0;
    case LevelUnit::Decibel:
        // Decibels have no lower limit here, as RatioOfNumber takes everything down from the floor
        // as 0.
        return number <= 0.0;
    case LevelUnit::Ratio:
        break;
    }
    return number >= 0.0 && number <= 1.0;
}

double RatioOfNumber(double number, LevelUnit unit)
{
    // Numbers above full scale are held at 1: 150 percent and +6 dB both give 1.0. Negative ratios
    // and percentages pass through, so -5 percent gives -0.05.
    switch (unit) {
    case LevelUnit::Percent:
        return number > 100.0 ? 1.0 : number * 0.01;
    case LevelUnit::Decibel:
        return number <= level_units::kFloorDecibel ? 0.0 : level_units::RatioOfDecibel(std::min(number, 0.0));
    case LevelUnit::Ratio:
        break;
    }
    return number > 1.0 ? 1.0 : number;
}

double ShownRatio(double ratio, LevelUnit unit)
{
    return RatioOfNumber(AsShown(NumberOfRatio(ratio, unit), LevelFormat(unit)), unit);
}
