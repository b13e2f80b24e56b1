/*
 * Carries one amplitude row's ratio between the edit, the bar and the stored value. Typed text
 * (TransStr) and bar moves (BarChanged) are both turned into a ratio and passed to SetValue, which
 * hands it to the bound setter or, unbound, stores and displays it. Display goes the other way,
 * from GetValue to text and bar position, with BarArmed at 0 around its own bar move so that the
 * move does not come back as input.
 */
#include "TAmplitude.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSlider>

#include <algorithm>
#include <cmath>
#include <optional>

#include "DecimalConversion.h"
#include "FieldText.h"
#include "LevelUnits.h"
#include "ShownValues.h"

namespace {

using level_units::DecibelOfRatio;
using level_units::kFloorDecibel;
using level_units::RatioOfDecibel;

// The bar steps through -300..0 dB in 3 dB steps.
constexpr double kDecibelPerBarStep = 3.0;

// The added 0.5 makes the truncating cast round to the nearest step: 0.29 * 100.0 comes out just
// under 29 and would otherwise give 28.
int LinearBarPosition(double ratio) { return static_cast<int>(ratio * 100.0 + 0.5); }

// The unit of a unit list's item; none for an item that is no unit.
std::optional<LevelUnit> UnitOf(int item)
{
    switch (item) {
    case TAmplitude::kUnitRatio:
        return LevelUnit::Ratio;
    case TAmplitude::kUnitPercent:
        return LevelUnit::Percent;
    case TAmplitude::kUnitDecibel:
        return LevelUnit::Decibel;
    default:
        return std::nullopt;
    }
}

// The text that shows a ratio (not negative) in a unit.
QString ShownText(double ratio, int item)
{
    const std::optional<LevelUnit> unit = UnitOf(item);
    if (!unit) return FormatDecimal("%.3lf", ratio);
    return FormatDecimal(LevelFormat(*unit), NumberOfRatio(ratio, *unit));
}

}  // namespace

double TAmplitude::RatioOfNumber(double number) const
{
    const std::optional<LevelUnit> unit = UnitOf(UnitBox->currentIndex());
    return unit ? ::RatioOfNumber(number, *unit) : number;
}

int TAmplitude::TransStr()
{
    double number = 0.0;
    const int result = ReadFieldNumber(Edit, QStringLiteral("TAmplitude::TransStr"), number);
    // Text that is empty or rejected still stores a value, kEmpty, so the previous ratio does not
    // survive behind it.
    SetValue(result == 0 ? RatioOfNumber(number) : kEmpty);
    return result;
}

double TAmplitude::ShownValue() const
{
    if (GetValue() < 0.0) return kEmpty;
    const std::optional<LevelUnit> unit = UnitOf(UnitBox->currentIndex());
    if (!unit) return AsShown(GetValue(), "%.3lf");
    return ShownRatio(GetValue(), *unit);
}

void TAmplitude::BarChanged()
{
    if (BarArmed == 0) return;
    const int p = Bar->value();
    // In decibels position 100 is 0 dB and position 98 is -6 dB; in the other units position 25 is
    // the ratio 0.25.
    const double value = UnitBox->currentIndex() == kUnitDecibel
                             ? RatioOfDecibel(kDecibelPerBarStep * p + kFloorDecibel)
                             : p * 0.01;
    SetValue(value);
}

void TAmplitude::SetValue(double v)
{
    // When bound, neither Value nor the controls are touched here: the keeper has the field call
    // Display.
    if (set_) {
        set_(v);
        return;
    }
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
    // QSlider reports a changed value from within setValue. Taken as input, a stored 0.123 would
    // be replaced by the bar's coarser 0.12.
    BarArmed = 0;
    Bar->setValue(position);
    BarArmed = 1;
}

void TAmplitude::Display()
{
    if (GetValue() < 0.0) {
        MoveBar(0);
        Edit->setText(QString());
        return;
    }
    switch (UnitBox->currentIndex()) {
    case kUnitRatio:
    case kUnitPercent:
        MoveBar(LinearBarPosition(GetValue()));
        break;
    case kUnitDecibel:
        // The cast drops the fraction: -4 dB gives 296 / 3 = 98.67, so the bar stands at 98, the
        // -6 dB step, while the text keeps the finer value.
        MoveBar(static_cast<int>((DecibelOfRatio(GetValue()) - kFloorDecibel) * (1.0 / kDecibelPerBarStep)));
        break;
    default:
        break;
    }
    Edit->setText(ShownText(GetValue(), UnitBox->currentIndex()));
}
