#include "FullWidthForms.h"

namespace {

// From a full-width form (U+FF01..U+FF5E) to its ASCII character (U+0021..U+007E).
constexpr char16_t kFullWidthFirst = 0xff01;
constexpr char16_t kFullWidthLast = 0xff5e;
constexpr char16_t kFullWidthOffset = 0xff01 - 0x21;
constexpr char16_t kIdeographicSpace = 0x3000;
constexpr char16_t kMinusSign = 0x2212;

}  // namespace

QString FoldFullWidth(const QString& text)
{
    QString out = text;
    // Every character folded is in the Basic Multilingual Plane: a surrogate
    // half is never one of them, so a pair passes through whole.
    for (QChar& c : out) {
        const char16_t unit = c.unicode();
        if (unit >= kFullWidthFirst && unit <= kFullWidthLast) {
            c = QChar(static_cast<char16_t>(unit - kFullWidthOffset));
        } else if (unit == kIdeographicSpace) {
            c = QChar(u' ');
        } else if (unit == kMinusSign) {
            c = QChar(u'-');
        }
    }
    return out;
}
