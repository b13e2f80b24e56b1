// Texts as a user may type them and the ASCII forms they read as: one table
// held against both foldings, the window's (QString, toolkit) and
// kalvo-render's (UTF-8, cli), so that both read the same characters.
#pragma once

struct FullWidthCase {
    const char* typed;  ///< UTF-8
    const char* read;   ///< what the value readers see
};

inline constexpr FullWidthCase kFullWidthCases[] = {
    // Folded: the full-width forms, the ideographic space and the minus sign.
    {"", ""},
    {"440", "440"},
    {"０１２３４５６７８９", "0123456789"},
    {"６０", "60"},
    {"－１．５", "-1.5"},          // U+FF0D FULLWIDTH HYPHEN-MINUS
    {"＋２", "+2"},
    {"−３", "-3"},                // U+2212 MINUS SIGN, as some input methods give it
    {"１．５ｅ３", "1.5e3"},
    {"２Ｅ－３", "2E-3"},
    {"　４４０　", " 440 "},      // U+3000 IDEOGRAPHIC SPACE
    {"4４0．５", "440.5"},        // widths mixed within one number
    {"１，５", "1,5"},            // a comma where the locale's separator is one
    {"４４０ｋＨｚ", "440kHz"},
    {"４４０Ｈｚ", "440Hz"},
    {"－６ｄＢ", "-6dB"},
    {"５０％", "50%"},
    {"５００ｍｓ", "500ms"},
    {"２ｓ", "2s"},
    {"Ａ４", "A4"},
    {"Ｃ＃５", "C#5"},
    {"Ｂｂ３", "Bb3"},
    {"４４０：－６ｄＢ", "440:-6dB"},
    {"！～", "!~"},              // the first and the last of the block
    // Left as they are: no ASCII form a user means by them.
    {"\uFF00\uFF5F", "\uFF00\uFF5F"},  // just outside the block
    {"ｶ１", "ｶ1"},              // half-width katakana
    {"￥１", "￥1"},              // the full-width symbols beyond the block
    {"ー１", "ー1"},              // the kana long-vowel mark is no minus
    {"１。５", "1。5"},           // the ideographic full stop is no decimal point
    {"‐１", "‐1"},               // U+2010 HYPHEN
    {"﹣１", "﹣1"},               // U+FE63 SMALL HYPHEN-MINUS
    // What NFKC would read as digits: superscript, circled, mathematical
    // (outside the Basic Multilingual Plane), Arabic-Indic, a kanji numeral.
    {"２²", "2²"},
    {"①", "①"},
    {"𝟎𝟏", "𝟎𝟏"},
    {"٣", "٣"},
    {"三", "三"},
};
