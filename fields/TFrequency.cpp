#include "TFrequency.h"

#include <QComboBox>
#include <QLineEdit>

#include "DecimalConversion.h"
#include "FieldText.h"
#include "LevelUnits.h"

int TFrequency::TransStr()
{
    const double hertzPerUnit = UnitBox->currentIndex() == kUnitKHz ? 1000.0 : 1.0;
    double hertz = 0.0;
    const int result = ReadFieldNumber(Edit, QStringLiteral("TFrequency::TransStr"), hertz, hertzPerUnit);
    SetValue(result == 0 ? hertz : kEmpty);
    return result;
}

void TFrequency::SetValue(double v)
{
    Value = v;
    Display();
}

void TFrequency::Display()
{
    QString text;
    if (Value > 0.0) {
        text = UnitBox->currentIndex() == kUnitKHz ? FormatDecimal(level_units::kKilohertzFormat, Value * 0.001)
                                                   : FormatDecimal(level_units::kHertzFormat, Value);
    }
    Edit->setText(text);
}
