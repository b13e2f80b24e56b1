#include "Escaped.h"

#include <cstdio>

#include "Utf8Sequence.h"

namespace {

void AppendHex(std::string& out, unsigned char byte)
{
    char text[5];
    std::snprintf(text, sizeof text, "\\x%02x", byte);
    out += text;
}

// The length of the UTF-8 sequence that starts text when it may be shown as
// it is, or 0: C1 controls (U+0080 to U+009F, C2 80 to C2 9F) act on many
// terminals as their 8-bit bytes would.
std::size_t SequenceLength(std::string_view text)
{
    const std::size_t length = Utf8SequenceLength(text);
    if (length == 2 && static_cast<unsigned char>(text[0]) == 0xc2 && static_cast<unsigned char>(text[1]) <= 0x9f) {
        return 0;
    }
    return length;
}

}  // namespace

std::string Escaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const auto byte = static_cast<unsigned char>(text[0]);
        std::size_t taken = 1;
        if (byte == '\n') {
            out += "\\n";
        } else if (byte == '\t') {
            out += "\\t";
        } else if (byte == '\r') {
            out += "\\r";
        } else if (byte < 0x20 || byte == 0x7f) {
            AppendHex(out, byte);
        } else if (byte < 0x80) {
            out += static_cast<char>(byte);
        } else if (const std::size_t length = SequenceLength(text); length > 0) {
            out.append(text.substr(0, length));
            taken = length;
        } else {
            // A stray byte, or the first of a C1 control's two (whose second
            // follows the same way).
            AppendHex(out, byte);
        }
        text.remove_prefix(taken);
    }
    return out;
}
