#include "FullWidthForms.h"

#include "FullWidth.h"

QString FoldFullWidth(const QString& text)
{
    QString out = text;
    // Every character folded is in the Basic Multilingual Plane: a surrogate
    // half is never one of them, so a pair passes through whole.
    for (QChar& c : out) {
        if (const char ascii = AsciiFormOf(c.unicode())) c = QChar(static_cast<char16_t>(ascii));
    }
    return out;
}
