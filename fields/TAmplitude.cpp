#include "TAmplitude.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSlider>

#include <algorithm>
#include <cmath>

#include "DecimalConversion.h"
#include "FieldText.h"

namespace {

// The decibel range: -300 dB (10^-15) up to 0 dB (full scale).
constexpr double kFloorDecibel = -300.0;
constexpr double kFloorRatio = 1e-15;
// The bar steps through -300..0 dB in 3 dB steps.
constexpr double kDecibelPerBarStep = 3.0;

double RatioOfDecibel(double dB) { return std::pow(10.0, dB * 0.05); }

// D: the decibel figure shown for a ratio.
double DecibelOfRatio(double ratio)
{
    if (ratio <= kFloorRatio) return kFloorDecibel;
    if (ratio >= 1.0) return 0.0;
    return 20.0 * std::log10(ratio);
}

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
            text = FormatDecimal("%.7lf", Value);
            MoveBar(LinearBarPosition(Value));
            break;
        case kUnitPercent:
            text = FormatDecimal("%.5lf", Value * 100.0);
            MoveBar(LinearBarPosition(Value));
            break;
        case kUnitDecibel: {
            const double D = DecibelOfRatio(Value);
            text = FormatDecimal("%.3lf", D);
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
