// Decimal text to numbers, as the value fields read what the user typed.
#pragma once

#include <QString>
#include <stdexcept>

/// A text that is no decimal number. Its message is what the user is shown:
/// "'<text>' は浮動小数点数ではありません".
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const QString& rejectedText);
    /// The whole message, also when the text holds a NUL character (what()
    /// holds it in UTF-8 and ends at the first NUL).
    QString Message() const { return message_; }

private:
    QString message_;
};

/// Blanks around, an optional sign, digits with an optional fraction, an
/// optional exponent (E or e, optional sign). The decimal separator is a point
/// always, and the system's separator as well, so that what the program shows
/// (always with a point) reads back in every locale. Full-width forms read as
/// their ASCII characters (FullWidthForms.h), so that "－１．５" is -1.5.
/// Anything else, and a number too large for a double, throws ConversionError
/// with the text as it was given.
double TextToFloat(const QString& text);

/// value as the C library's printf writes it with format (one conversion of
/// a double, such as "%.3lf") in the "C" locale: a point as the separator and
/// ties rounded exactly as printf does, whatever locale the program runs in.
QString FormatDecimal(const char* format, double value);

/// A decimal integer (blanks around and a sign allowed, full-width forms read
/// as ASCII), or fallback.
int TextToIntDef(const QString& text, int fallback);
