// Numbers as a Japanese input method types them: in full width (６０,
// －１．５, ４４０ｋＨｚ). The value fields read such a text as its ASCII form.
#pragma once

#include <QString>

/// text with each full-width form of an ASCII character in its ASCII form:
///  - U+FF01..U+FF5E, the full-width forms of '!'..'~' (digits U+FF10..U+FF19,
///    ＋ U+FF0B, － U+FF0D, ． U+FF0E, ｅ/Ｅ U+FF45/U+FF25, ％ U+FF05, the
///    letters of units and notes): one offset maps the whole block;
///  - U+3000 IDEOGRAPHIC SPACE to a space;
///  - U+2212 MINUS SIGN to '-', which some input methods give for the minus key.
/// Nothing else: no NFKC, which would also read superscripts (²), circled
/// digits (①), mathematical digits (𝟎) and other scripts' digits as numbers.
/// The kana long-vowel mark ー, the ideographic full stop 。, the half-width
/// katakana and the full-width symbols ￥ ￠ stay as they are: they are no
/// part of a number a user means. kalvo-render's FoldFullWidthUtf8 (cli) folds
/// the same set in UTF-8.
QString FoldFullWidth(const QString& text);
