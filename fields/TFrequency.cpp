#include "TFrequency.h"

#include <QComboBox>
#include <QLineEdit>

#include "FieldText.h"

int TFrequency::TransStr()
{
    double number = 0.0;
    const int result = ReadFieldNumber(Edit, QStringLiteral("TFrequency::TransStr"), number);
    double value = kEmpty;
    if (result == 0) value = UnitBox->currentIndex() == kUnitKHz ? number * 1000.0 : number;
    SetValue(value);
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
        text = UnitBox->currentIndex() == kUnitKHz ? QString::asprintf("%.6lf", Value * 0.001)
                                                   : QString::asprintf("%.3lf", Value);
    }
    Edit->setText(text);
}
