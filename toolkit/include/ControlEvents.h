// The two edit events the window's handlers are written against, which Qt
// does not have as such: "exit" (the edit lost the focus to another control of
// the window) and "key press" with the typed character (Enter as 13 and Tab as
// 9 included). The handlers receive the control that raised the event.
#pragma once

#include <QChar>
#include <functional>

class QObject;
class QWidget;

using NotifyEvent = std::function<void(QObject* Sender)>;
using KeyPressEvent = std::function<void(QObject* Sender, QChar Key)>;

inline constexpr char16_t kEnterKey = 13;
inline constexpr char16_t kTabKey = 9;

/// Calls handler when control loses the focus to another control. Focus lost
/// because a dialog or another window became active is no exit: the user has
/// not left the control, and a message box shown by a handler must not make
/// the same handler run again.
void OnExit(QWidget* control, NotifyEvent handler);

/// Calls handler for every character typed into control, before the control
/// takes it; the character still reaches the control.
void OnKeyPress(QWidget* control, KeyPressEvent handler);
