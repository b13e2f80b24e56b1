#include "FieldText.h"

#include <QLineEdit>

#include <cmath>

#include "DecimalConversion.h"
#include "MessageBox.h"

int ReadFieldNumber(const QLineEdit* edit, const QString& caption, double& number, double scale)
{
    const QString text = edit->text();
    if (text.isEmpty()) return -1;
    try {
        const double scaled = TextToFloat(text) * scale;
        // 1e306 kHz is no frequency a double holds; shown, it would read "inf".
        if (!std::isfinite(scaled)) throw ConversionError(text);
        number = scaled;
        return 0;
    } catch (const ConversionError& error) {
        ShowMessage(caption, QStringLiteral("入力された文字列が不正です\n") + error.Message());
        return -1;
    }
}
