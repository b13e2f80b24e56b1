// The messages about settings files, each in the two languages it is shown
// in: the window's Japanese, and English for kalvo-render, whose message
// catalogue (po/ja.po) gives the same Japanese under a Japanese locale. A
// format has one %s for each argument, in the same order in both languages.
#pragma once

#include <string>
#include <vector>

#include "KalvoSettings.h"

/// A text marked for the message catalogue (xgettext -kN_), used as it is here.
#define N_(text) text

struct Wording {
    const char* english;
    const char* japanese;
};

namespace wording {

inline constexpr Wording kLine{N_("line %s: %s"), "%s 行目: %s"};

// The whole file (line 0).
inline constexpr Wording kTooLarge{N_("the file is larger than 1 MB"), "ファイルが 1 MB を超えています"};
inline constexpr Wording kUnreadable{N_("the file cannot be read (%s)"), "ファイルを読めません（%s）"};
inline constexpr Wording kNotText{N_("not a text file (binary, or not UTF-8)"),
                                  "テキストファイルではありません（バイナリか UTF-8 以外）"};
inline constexpr Wording kEmpty{N_("no settings in the file"), "設定が何も書かれていません"};

// A line.
inline constexpr Wording kTooDeep{N_("keys or values nested more than %s deep"),
                                  "キーや値の入れ子が %s 段を超えています"};
inline constexpr Wording kNotToml{N_("not TOML: %s"), "TOML として読めません: %s"};
inline constexpr Wording kUnknownKey{N_("unknown key '%s'"), "不明なキー '%s' です"};
inline constexpr Wording kWholeNumber{N_("'%s' must be a whole number"), "'%s' には整数を書きます"};
inline constexpr Wording kNumber{N_("'%s' must be a number"), "'%s' には数値を書きます"};
inline constexpr Wording kText{N_("'%s' must be a text in quotes"), "'%s' には引用符で囲んだ文字列を書きます"};
inline constexpr Wording kTrueOrFalse{N_("'%s' must be true or false"), "'%s' には true か false を書きます"};
inline constexpr Wording kSignalTables{N_("'signal' must be tables [[signal]]"),
                                       "'signal' は [[signal]] の表で書きます"};
inline constexpr Wording kFinite{N_("'%s' must be a finite number"), "'%s' は有限の数値です"};
inline constexpr Wording kRange{N_("'%s' must be from %s to %s"), "'%s' は %s から %s までです"};
inline constexpr Wording kBits{N_("'%s' must be 8 or 16"), "'%s' は 8 か 16 です"};
inline constexpr Wording kAboveZero{N_("'%s' must be greater than 0"), "'%s' は 0 より大きい値です"};
inline constexpr Wording kZeroOrBelow{N_("'%s' must be 0 or below"), "'%s' は 0 以下です"};
inline constexpr Wording kFrequencyUnit{N_("'%s' must be \"Hz\" or \"kHz\""), "'%s' は \"Hz\" か \"kHz\" です"};
inline constexpr Wording kLevelUnit{N_("'%s' must be \"ratio\", \"%%\" or \"dB\""),
                                    "'%s' は \"ratio\"、\"%%\"、\"dB\" のどれかです"};
inline constexpr Wording kDurationUnit{N_("'%s' must be \"s\" or \"ms\""), "'%s' は \"s\" か \"ms\" です"};
inline constexpr Wording kTemperament{N_("'%s' must be \"equal\" or \"just\""),
                                      "'%s' は \"equal\" か \"just\" です"};
inline constexpr Wording kNote{N_("invalid note '%s' (for example A4, C#5, Bb3)"),
                               "音名 '%s' が不正です（例: A4、C#5、Bb3）"};
inline constexpr Wording kFrequencyAndNote{N_("a signal takes 'frequency' or 'note', not both"),
                                           "一つの信号に 'frequency' と 'note' の両方は書けません"};
inline constexpr Wording kTemperamentWithoutNote{N_("'temperament' goes with a 'note'"),
                                                 "'temperament' は 'note' と共に書きます"};
inline constexpr Wording kNoRow{N_("[[signal]] without 'row'"), "[[signal]] に 'row' がありません"};
inline constexpr Wording kRowTwice{N_("signal %s given twice (first on line %s)"),
                                   "信号 %s が二度書かれています（最初は %s 行目）"};

}  // namespace wording

/// A message names a key or a value as the file has it; a long one is cut,
/// as the message must stay one short line.
inline constexpr std::size_t kShownCharacters = 40;

/// The error at line (0: the whole file) that wording tells, with its
/// arguments, shortened to so many characters and their control characters escaped.
SettingsError MakeSettingsError(int line, const Wording& wording, const std::vector<std::string>& arguments = {},
                                std::size_t shownCharacters = kShownCharacters);

/// A text as a message shows it: control characters escaped, at most so many characters.
std::string Shown(std::string_view text, std::size_t characters = kShownCharacters);
