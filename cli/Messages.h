// kalvo-render's texts in the user's language: English in the sources, the
// other languages from message catalogues (GNU gettext, as Debian's command
// line tools do); a locale without a catalogue gets English.
#pragma once

#include <libintl.h>

#include <string>

/// The text in the language of the locale's messages.
#define _(text) ::gettext(text)
/// A text marked for the catalogue, translated where it is used.
#define N_(text) text

/// Takes the locale's messages and character set from the environment (its
/// numbers stay C's: every value is read and shown with a point) and finds
/// the catalogues: beside the program in a build tree, in the installed
/// locale folder relative to it otherwise.
void UseMessageCatalogue();

/// printf into a string; the format may number its arguments (%1$s) so that a
/// translation can put them in its own order.
[[gnu::format(printf, 1, 2)]] std::string Format(const char* format, ...);
