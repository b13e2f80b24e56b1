#include "FullWidth.h"

namespace {
bool IsContinuation(unsigned char byte) { return (byte & 0xc0) == 0x80; }
}  // namespace

char AsciiFormOf(char32_t code)
{
    if (code >= 0xff01 && code <= 0xff5e) return static_cast<char>(code - (0xff01 - 0x21));
    if (code == 0x3000) return ' ';
    if (code == 0x2212) return '-';
    return 0;
}

std::string FoldFullWidthUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        // Each character folded takes three bytes: 1110xxxx 10xxxxxx 10xxxxxx.
        // A lead byte of that form is never inside another sequence, and the
        // folded code points are far above the overlong range and the surrogates.
        if (i + 3 <= text.size()) {
            const auto lead = static_cast<unsigned char>(text[i]);
            const auto second = static_cast<unsigned char>(text[i + 1]);
            const auto third = static_cast<unsigned char>(text[i + 2]);
            if ((lead & 0xf0) == 0xe0 && IsContinuation(second) && IsContinuation(third)) {
                const char32_t code = static_cast<char32_t>(lead & 0x0f) << 12 |
                                      static_cast<char32_t>(second & 0x3f) << 6 | (third & 0x3f);
                if (const char ascii = AsciiFormOf(code)) {
                    out += ascii;
                    i += 3;
                    continue;
                }
            }
        }
        out += text[i];
        ++i;
    }
    return out;
}
