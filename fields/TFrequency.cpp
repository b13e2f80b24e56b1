#include "TFrequency.h"

#include <QComboBox>
#include <QLineEdit>

#include "DecimalConversion.h"
#include "MessageBox.h"

int TFrequency::TransStr()
{
    int result = 0;
    double value = kEmpty;
    const QString text = Edit->text();
    if (text.isEmpty()) {
        result = -1;
    } else {
        try {
            value = TextToFloat(text);
            if (UnitBox->currentIndex() == kUnitKHz) value *= 1000.0;
        } catch (const ConversionError& error) {
            ShowMessage(QStringLiteral("TFrequency::TransStr"),
                        QStringLiteral("入力された文字列が不正です\n") + error.Message());
            value = kEmpty;
            result = -1;
        }
    }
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
