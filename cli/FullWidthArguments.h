// Numbers as a Japanese input method types them, in full width (６０,
// －１．５, ４４０ｋＨｚ, Ａ４): kalvo-render reads its values in their ASCII
// forms, as the window's fields do.
#pragma once

#include <string>
#include <string_view>

/// text (UTF-8) with each full-width form of an ASCII character in its ASCII
/// form: U+FF01..U+FF5E to '!'..'~', U+3000 IDEOGRAPHIC SPACE to a space and
/// U+2212 MINUS SIGN to '-'; the same set as the window's FoldFullWidth
/// (toolkit/include/FullWidthForms.h tells why these and no others). Only
/// well-formed sequences are folded: every other byte stays as it is, so
/// that a text that is not UTF-8 is still no number and its message shows it.
std::string FoldFullWidthUtf8(std::string_view text);
