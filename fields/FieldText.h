// What the frequency and amplitude fields share: reading an edit's text as a
// number, quietly empty or with the message box for a text that is no number.
#pragma once

class QLineEdit;
class QString;

/// 0 with the number read from edit; -1 for an empty text (no message) or a
/// rejected one (after a box under caption: "入力された文字列が不正です\n" and
/// the conversion's message).
int ReadFieldNumber(const QLineEdit* edit, const QString& caption, double& number);
