/*
 * Converts numbers to text and typed text to numbers. TextToFloat folds full-width characters, has
 * Canonical check the whole text against one accepted form, and only then reads the value. It
 * answers a text it cannot accept by throwing ConversionError, whereas TextToIntDef returns the
 * caller's fallback.
 */
#include "DecimalConversion.h"

#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <clocale>
#include <cmath>
#include <cstdlib>

#include "FullWidthForms.h"
#include "ShownValues.h"

namespace {

bool IsBlank(QChar c) { return c == u' ' || c == u'\t'; }
bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The text with its blanks removed and its separator turned into a point, if
// it has the accepted form; an empty string otherwise.
QByteArray Canonical(const QString& text, QChar systemSeparator)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;

    QByteArray out;
    qsizetype i = begin;
    auto take = [&](char c) {
        out.append(c);
        ++i;
    };
    if (i < end && (text[i] == u'+' || text[i] == u'-')) take(text[i].toLatin1());
    // Counts the digits on both sides of the separator, so "5." and ".5" pass while "." and a lone
    // sign are rejected.
    int mantissaDigits = 0;
    while (i < end && IsDigit(text[i])) {
        take(text[i].toLatin1());
        ++mantissaDigits;
    }
    if (i < end && (text[i] == u'.' || text[i] == systemSeparator)) {
        take('.');
        while (i < end && IsDigit(text[i])) {
            take(text[i].toLatin1());
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0) return {};
    if (i < end && (text[i] == u'e' || text[i] == u'E')) {
        take('e');
        if (i < end && (text[i] == u'+' || text[i] == u'-')) take(text[i].toLatin1());
        int exponentDigits = 0;
        while (i < end && IsDigit(text[i])) {
            take(text[i].toLatin1());
            ++exponentDigits;
        }
        if (exponentDigits == 0) return {};
    }
    // Anything left over rejects the text. With a comma as the system separator "1,5" becomes
    // "1.5", but "1,234.5" stops at its second separator.
    if (i != end) return {};
    return out;
}

}  // namespace

namespace {
QString ConversionMessage(const QString& rejectedText)
{
    return QStringLiteral("'%1' は浮動小数点数ではありません").arg(rejectedText);
}
}  // namespace

ConversionError::ConversionError(const QString& rejectedText)
    : std::runtime_error(ConversionMessage(rejectedText).toStdString()), message_(ConversionMessage(rejectedText))
{
}

QString FormatDecimal(const char* format, double value)
{
    return QString::fromStdString(FormatInC(format, value));
}

double TextToFloat(const QString& text)
{
    const QString separator = QLocale::system().decimalPoint();
    // Canonical compares single characters, so a longer system separator is not used and only the
    // point is accepted.
    const QChar systemSeparator = separator.size() == 1 ? separator[0] : QChar(u'.');
    // Read in its ASCII form; a rejection quotes the text as it was typed.
    const QByteArray canonical = Canonical(FoldFullWidth(text), systemSeparator);
    if (canonical.isEmpty()) throw ConversionError(text);
    const double value = ReadInC(canonical.constData());
    if (std::isinf(value)) throw ConversionError(text);  // too large for a double
    return value;
}

int TextToIntDef(const QString& text, int fallback)
{
    bool ok = false;
    // The whole trimmed text must be a decimal integer that fits an int: "12a", "1.5",
    // "3000000000" and an empty text all give the fallback.
    const int value = FoldFullWidth(text).trimmed().toInt(&ok, 10);
    return ok ? value : fallback;
}
