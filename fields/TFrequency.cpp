/*
 * Keeps one row's frequency in hertz while its text follows the unit list. TransStr scales typed
 * text to hertz and passes it to SetValue, which hands it to the bound setter or stores and
 * displays it; Display and ShownValue convert back from GetValue.
 */
#include "TFrequency.h"

#include <QComboBox>
#include <QLineEdit>

#include "DecimalConversion.h"
#include "FieldText.h"
#include "LevelUnits.h"
#include "ShownValues.h"

int TFrequency::TransStr()
{
    // The factor brings the number to hertz: 1.5 typed as kHz is stored as 1500.
    const double hertzPerUnit = UnitBox->currentIndex() == kUnitKHz ? 1000.0 : 1.0;
    double hertz = 0.0;
    const int result = ReadFieldNumber(Edit, QStringLiteral("TFrequency::TransStr"), hertz, hertzPerUnit);
    SetValue(result == 0 ? hertz : kEmpty);
    return result;
}

void TFrequency::SetValue(double v)
{
    if (set_) {
        set_(v);
        return;
    }
    Value = v;
    Display();
}

namespace {
QString ShownText(double hertz, bool kilohertz)
{
    return kilohertz ? FormatDecimal(level_units::kKilohertzFormat, hertz * 0.001)
                     : FormatDecimal(level_units::kHertzFormat, hertz);
}
}  // namespace

void TFrequency::Display()
{
    Edit->setText(GetValue() > 0.0 ? ShownText(GetValue(), UnitBox->currentIndex() == kUnitKHz) : QString());
}

double TFrequency::ShownValue() const
{
    // Written as a negation so that NaN counts as empty too.
    if (!(GetValue() > 0.0)) return kEmpty;
    return ShownHertz(GetValue(), UnitBox->currentIndex() == kUnitKHz ? FrequencyUnit::kHz : FrequencyUnit::Hz);
}
