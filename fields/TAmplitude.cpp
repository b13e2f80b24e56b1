#include "TAmplitude.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSlider>

#include <algorithm>
#include <cmath>

#include "DecimalConversion.h"
#include "FieldText.h"
#include "LevelUnits.h"

namespace {

using level_units::DecibelOfRatio;
using level_units::kFloorDecibel;
using level_units::RatioOfDecibel;

// The bar steps through -300..0 dB in 3 dB steps.
constexpr double kDecibelPerBarStep = 3.0;

int LinearBarPosition(double ratio) { return static_cast<int>(ratio * 100.0 + 0.5); }

// The text that shows a ratio (not negative) in a unit.
QString ShownText(double ratio, int unit)
{
    switch (unit) {
    case TAmplitude::kUnitRatio:
        return FormatDecimal(level_units::kRatioFormat, ratio);
    case TAmplitude::kUnitPercent:
        return FormatDecimal(level_units::kPercentFormat, ratio * 100.0);
    case TAmplitude::kUnitDecibel:
        return FormatDecimal(level_units::kDecibelFormat, DecibelOfRatio(ratio));
    default:
        return FormatDecimal("%.3lf", ratio);
    }
}

}  // namespace

double TAmplitude::RatioOfNumber(double number) const
{
    switch (UnitBox->currentIndex()) {
    case kUnitRatio:
        return number > 1.0 ? 1.0 : number;
    case kUnitPercent:
        return number > 100.0 ? 1.0 : number * 0.01;
    case kUnitDecibel:
        // Clamped to 0 dB at the top. The display's floor of -300 dB is
        // what a ratio of 0 shows, so it (and anything below) reads back
        // as 0: a silent row must stay silent when its text is read again.
        return number <= kFloorDecibel ? 0.0 : RatioOfDecibel(std::min(number, 0.0));
    default:
        return number;
    }
}

int TAmplitude::TransStr()
{
    double number = 0.0;
    const int result = ReadFieldNumber(Edit, QStringLiteral("TAmplitude::TransStr"), number);
    SetValue(result == 0 ? RatioOfNumber(number) : kEmpty);
    return result;
}

double TAmplitude::ShownValue() const
{
    if (Value < 0.0) return kEmpty;
    try {
        return RatioOfNumber(TextToFloat(ShownText(Value, UnitBox->currentIndex())));
    } catch (const ConversionError&) {
        return Value;  // every shown text is a number; kept for safety's sake
    }
}

void TAmplitude::BarChanged()
{
    if (BarArmed == 0) return;
    const int p = Bar->value();
    const double value = UnitBox->currentIndex() == kUnitDecibel
                             ? RatioOfDecibel(kDecibelPerBarStep * p + kFloorDecibel)
                             : p * 0.01;
    SetValue(value);
}

void TAmplitude::SetValue(double v)
{
    Value = v;
    Display();
}

BarScale TAmplitude::BarReading() const
{
    switch (UnitBox != nullptr ? UnitBox->currentIndex() : -1) {
    case kUnitRatio:
        return {0.0, 0.01, QString(), 2, QStringLiteral("なし")};
    case kUnitPercent:
        return {0.0, 1.0, QStringLiteral("%"), 0, QStringLiteral("%")};
    case kUnitDecibel:
        return {kFloorDecibel, kDecibelPerBarStep, QStringLiteral("dB"), 0, QStringLiteral("dB")};
    default:
        return {};  // no unit: the bar is not moved, its position is all it says
    }
}

void TAmplitude::MoveBar(int position)
{
    BarArmed = 0;
    Bar->setValue(position);
    BarArmed = 1;
}

void TAmplitude::Display()
{
    if (Value < 0.0) {
        MoveBar(0);
        Edit->setText(QString());
        return;
    }
    switch (UnitBox->currentIndex()) {
    case kUnitRatio:
    case kUnitPercent:
        MoveBar(LinearBarPosition(Value));
        break;
    case kUnitDecibel:
        MoveBar(static_cast<int>((DecibelOfRatio(Value) - kFloorDecibel) * (1.0 / kDecibelPerBarStep)));
        break;
    default:
        break;
    }
    Edit->setText(ShownText(Value, UnitBox->currentIndex()));
}
