// What the frequency and amplitude fields share: reading an edit's text as a
// number, quietly empty or with the message box for a text that is no number.
#pragma once

class QLineEdit;
class QString;

/// 0 with the number read from edit times scale (the unit's factor to the
/// base unit); -1 for an empty text (no message) or a rejected one (after a
/// box under caption: "入力された文字列が不正です\n" and the conversion's
/// message). A number that is no longer finite once scaled is rejected with
/// the message for the text that was typed.
int ReadFieldNumber(const QLineEdit* edit, const QString& caption, double& number, double scale = 1.0);
