// Messages about settings files: the window's Japanese, or any language
// through a message catalogue.
#include <cstdio>

#include "KalvoSettings.h"
#include "SettingsWording.h"

namespace {

// format with each %s replaced by the next argument, and %% by %.
std::string Filled(const char* format, const std::vector<std::string>& arguments)
{
    std::string text;
    std::size_t next = 0;
    for (const char* c = format; *c != '\0'; ++c) {
        // Arguments are appended without being scanned, so a %s inside one stays literal. A %s
        // with no argument left vanishes, and a lone % is copied.
        if (c[0] == '%' && c[1] == 's') {
            if (next < arguments.size()) text += arguments[next++];
            ++c;
        } else if (c[0] == '%' && c[1] == '%') {
            text += '%';
            ++c;
        } else {
            text += *c;
        }
    }
    return text;
}

std::string Text(int line, const char* lineFormat, const char* format, const std::vector<std::string>& arguments)
{
    const std::string what = Filled(format, arguments);
    // Zero or a negative line means that no line is named.
    if (line <= 0) return what;
    return Filled(lineFormat, {std::to_string(line), what});
}

}  // namespace

std::string Shown(std::string_view text, std::size_t characters)
{
    std::string shown;
    std::size_t counted = 0;
    for (std::size_t i = 0; i < text.size(); ++counted) {
        // Tested before the next character is taken, so with a limit of 3 "abc" stays whole and
        // "abcd" becomes "abc…". An escape counts as one character.
        if (counted == characters) return shown + "…";
        const auto byte = static_cast<unsigned char>(text[i]);
        // The text is UTF-8 (the reader checked): a lead byte tells the length.
        const std::size_t length = byte < 0x80 ? 1 : byte < 0xe0 ? 2 : byte < 0xf0 ? 3 : 4;
        const bool c1Control = byte == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xa0;
        if (byte < 0x20 || byte == 0x7f || c1Control) {
            // Control characters would act on a terminal, or break the line.
            const unsigned code = c1Control ? static_cast<unsigned char>(text[i + 1]) : byte;
            // The code is at most 9F, so six characters and the terminator fit.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", code);
            shown += escaped;
        } else {
            shown.append(text.substr(i, length));
        }
        i += length;
    }
    return shown;
}

SettingsError MakeSettingsError(int line, const Wording& wording, const std::vector<std::string>& arguments,
                                std::size_t shownCharacters)
{
    SettingsError error;
    error.line = line;
    error.format = wording.english;
    // Arguments are stored already escaped and shortened, so the Japanese message and a later
    // SettingsErrorText show the same values.
    for (const std::string& argument : arguments) error.arguments.push_back(Shown(argument, shownCharacters));
    error.message = Text(line, wording::kLine.japanese, wording.japanese, error.arguments);
    return error;
}

std::string SettingsErrorText(const SettingsError& error, const char* (*translate)(const char*))
{
    // The English format doubles as the catalogue key, and is the text itself when translate is
    // null. Only the formats are translated, and since %s is filled by position, a translation
    // must keep the arguments' order.
    const auto in = [translate](const char* english) { return translate != nullptr ? translate(english) : english; };
    return Text(error.line, in(wording::kLine.english), in(error.format), error.arguments);
}
