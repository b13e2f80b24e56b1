#include "FieldText.h"

#include <QLineEdit>

#include "DecimalConversion.h"
#include "MessageBox.h"

int ReadFieldNumber(const QLineEdit* edit, const QString& caption, double& number)
{
    const QString text = edit->text();
    if (text.isEmpty()) return -1;
    try {
        number = TextToFloat(text);
        return 0;
    } catch (const ConversionError& error) {
        ShowMessage(caption, QStringLiteral("入力された文字列が不正です\n") + error.Message());
        return -1;
    }
}
