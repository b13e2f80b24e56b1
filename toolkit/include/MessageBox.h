// Modal message boxes: errors with an OK button only and the warning icon,
// and yes/no questions. Everything the program tells the user goes through
// ShowMessage, so that tests can record what would have been shown instead of
// blocking on a dialog.
#pragma once

#include <QString>
#include <functional>

using MessageBoxHandler = std::function<void(const QString& caption, const QString& text)>;

/// Shows an error's text under caption, with the warning icon, and returns
/// when the user has dismissed it.
void ShowMessage(const QString& caption, const QString& text);

/// Replaces how messages are shown (tests); an empty handler restores the dialog.
void SetMessageBoxHandler(MessageBoxHandler handler);

using QuestionHandler = std::function<bool(const QString& caption, const QString& text)>;

/// Asks a yes/no question ("はい" / "いいえ", no preselected answer but "いいえ"
/// on Escape); true for yes.
bool AskYesNo(const QString& caption, const QString& text);

/// Replaces how questions are asked (tests); an empty handler restores the dialog.
void SetQuestionHandler(QuestionHandler handler);
