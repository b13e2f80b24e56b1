// Numbers as a Japanese input method types them: in full width (６０,
// －１．５, ４４０ｋＨｚ, Ａ４). The window's fields and kalvo-render read such a
// text as its ASCII form, by this one table. Plain C++.
#pragma once

#include <string>
#include <string_view>

/// The ASCII character a code point is read as, or 0 when it is read as itself:
///  - U+FF01..U+FF5E, the full-width forms of '!'..'~' (digits U+FF10..U+FF19,
///    ＋ U+FF0B, － U+FF0D, ． U+FF0E, ｅ/Ｅ U+FF45/U+FF25, ％ U+FF05, the
///    letters of units and notes): one offset maps the whole block;
///  - U+3000 IDEOGRAPHIC SPACE to a space;
///  - U+2212 MINUS SIGN to '-', which some input methods give for the minus key.
/// Nothing else: no NFKC, which would also read superscripts (²), circled
/// digits (①), mathematical digits (𝟎) and other scripts' digits as numbers.
/// The kana long-vowel mark ー, the ideographic full stop 。, the half-width
/// katakana and the full-width symbols ￥ ￠ stay as they are: they are no
/// part of a number a user means. Every one of them is in the Basic
/// Multilingual Plane.
char AsciiFormOf(char32_t code);

/// text (UTF-8) with each code point AsciiFormOf folds in its ASCII form.
/// Only well-formed sequences are folded: every other byte stays as it is,
/// so that a text that is not UTF-8 is still no number and its message shows it.
std::string FoldFullWidthUtf8(std::string_view text);
