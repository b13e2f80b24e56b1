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

}  // namespace

int TAmplitude::TransStr()
{
    double number = 0.0;
    const int result = ReadFieldNumber(Edit, QStringLiteral("TAmplitude::TransStr"), number);
    double value = kEmpty;
    if (result == 0) {
        switch (UnitBox->currentIndex()) {
        case kUnitRatio:
            value = number > 1.0 ? 1.0 : number;
            break;
        case kUnitPercent:
            value = number > 100.0 ? 1.0 : number * 0.01;
            break;
        case kUnitDecibel:
            // Clamped to 0 dB at the top. The display's floor of -300 dB is
            // what a ratio of 0 shows, so it (and anything below) reads back
            // as 0: a silent row must stay silent when its text is read again.
            value = number <= kFloorDecibel ? 0.0 : RatioOfDecibel(std::min(number, 0.0));
            break;
        default:
            value = number;
            break;
        }
    }
    SetValue(value);
    return result;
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

void TAmplitude::MoveBar(int position)
{
    BarArmed = 0;
    Bar->setValue(position);
    BarArmed = 1;
}

void TAmplitude::Display()
{
    QString text;
    if (Value < 0.0) {
        MoveBar(0);
    } else {
        switch (UnitBox->currentIndex()) {
        case kUnitRatio:
            text = FormatDecimal(level_units::kRatioFormat, Value);
            MoveBar(LinearBarPosition(Value));
            break;
        case kUnitPercent:
            text = FormatDecimal(level_units::kPercentFormat, Value * 100.0);
            MoveBar(LinearBarPosition(Value));
            break;
        case kUnitDecibel: {
            const double D = DecibelOfRatio(Value);
            text = FormatDecimal(level_units::kDecibelFormat, D);
            MoveBar(static_cast<int>((D - kFloorDecibel) * (1.0 / kDecibelPerBarStep)));
            break;
        }
        default:
            text = FormatDecimal("%.3lf", Value);
            break;
        }
    }
    Edit->setText(text);
}
