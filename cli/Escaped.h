// A user's text as it can be shown inside a one-line message: control
// characters (a line feed, a tab, an escape that would drive the terminal)
// and bytes that are not UTF-8 are written as escapes, so that the message
// stays one line and the terminal shows what was typed.
#pragma once

#include <string>
#include <string_view>

/// text with \n, \t, \r and \xNN in place of control characters (C0, DEL
/// and C1) and of bytes outside valid UTF-8; everything else unchanged.
std::string Escaped(std::string_view text);
