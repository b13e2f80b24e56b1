// Numbers as a Japanese input method types them: in full width (６０,
// －１．５, ４４０ｋＨｚ). The value fields read such a text as its ASCII form.
#pragma once

#include <QString>

/// text with each character that AsciiFormOf (FullWidth.h) folds in its ASCII
/// form: the same table kalvo-render reads its arguments by.
QString FoldFullWidth(const QString& text);
