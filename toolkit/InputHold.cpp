#include "InputHold.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace {

bool IsUserInput(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
        // A drag (of a bar, say) waits with its press; hovering goes on.
        return static_cast<const QMouseEvent*>(event)->buttons() != Qt::NoButton;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

}  // namespace

InputHold::InputHold(QWidget* window) : window_(window) { qApp->installEventFilter(this); }

InputHold::~InputHold() { qApp->removeEventFilter(this); }

bool InputHold::eventFilter(QObject* receiver, QEvent* event)
{
    if (!holding_ || !window_ || !IsUserInput(event)) return false;
    // Input from the window system is held where it reaches the window, before
    // it gives the focus to a clicked control, so that a focus change waits
    // with its click. Input sent to a control directly is held there. Other
    // windows (dialogs, the large view) are not held.
    const bool toWindow = receiver == window_->windowHandle();
    const bool toControl = receiver->isWidgetType() && (receiver == window_ ||
                                                        window_->isAncestorOf(static_cast<QWidget*>(receiver)));
    if (!toWindow && !toControl) return false;
    held_.emplace_back(QPointer<QObject>(receiver), std::unique_ptr<QEvent>(event->clone()));
    return true;
}

void InputHold::Release()
{
    holding_ = false;
    qApp->removeEventFilter(this);
    for (auto& [receiver, event] : held_) {
        if (receiver) QCoreApplication::postEvent(receiver, event.release());
    }
    held_.clear();
}
