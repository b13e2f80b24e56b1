// Values as the window's fields show them, read back. The window takes every
// entry at its field's display precision (LevelUnits.h) when it plays or
// saves, and kalvo-render takes what the same texts would give there, so
// both make the same sound from them. Texts use the "C" locale's digits
// whatever locale the program runs in. Plain C++.
#pragma once

#include <string>

#include "KalvoSettings.h"

/// printf's text of value in format (one double), in the "C" locale.
std::string FormatInC(const char* format, double value);
/// strtod of text in the "C" locale.
double ReadInC(const char* text);
/// value as format shows it, read back.
double AsShown(double value, const char* format);

/// Hz as a frequency row in unit shows them (in Hz or kHz), read back.
double ShownHertz(double hertz, FrequencyUnit unit);

/// The display format of an amplitude in unit.
const char* LevelFormat(LevelUnit unit);
/// The number that shows a ratio in unit: the ratio, the percentage or the decibels.
double NumberOfRatio(double ratio, LevelUnit unit);
/// Whether a number typed in unit lies in an amplitude's range: 0 to 1, 0 to
/// 100 %, at most 0 dB.
bool LevelInRange(double number, LevelUnit unit);
/// The ratio a number typed in unit stands for, as an amplitude field takes
/// it: above the range it is full scale (1, 100 %, 0 dB); at or below
/// -300 dB, silence, so that a silent row stays silent when read again.
double RatioOfNumber(double number, LevelUnit unit);
/// A ratio as its field shows it in unit, read back.
double ShownRatio(double ratio, LevelUnit unit);
