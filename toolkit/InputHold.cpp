#include "InputHold.h"

#include <QApplication>
#include <QTimer>
#include <QEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

namespace {

// How long a release waits for the window to be active again before it hands
// the input over anyway (a window manager that does not give it back).
constexpr int kActivationWaitMs = 1000;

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

// What the window does for a click that comes from the window system: the
// first control from the clicked one outwards that takes the focus on a click
// gets it.
void GiveClickFocus(QWidget* widget)
{
    for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus) {
            w->setFocus(Qt::MouseFocusReason);
            return;
        }
        if (w->isWindow()) return;
    }
}

}  // namespace

InputHold::InputHold(QWidget* window) : window_(window) { qApp->installEventFilter(this); }

InputHold::~InputHold() { qApp->removeEventFilter(this); }

bool InputHold::eventFilter(QObject* receiver, QEvent* event)
{
    if (releasing_ && receiver == window_ && event->type() == QEvent::WindowActivate) {
        PostHeld();
        return false;
    }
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
    // A dialog shown meanwhile (the render's progress) may have taken the
    // activation with it, and a click that would have asked for it on its way
    // in was held. Keys and clicks replayed in an inactive window would move
    // the focus without the focus events that commit an edit: the window asks
    // for the activation, and the input waits for it.
    if (window_ && window_->isVisible() && !window_->isActiveWindow() && !held_.empty()) {
        releasing_ = true;
        window_->activateWindow();
        QTimer::singleShot(kActivationWaitMs, this, [this] { PostHeld(); });
        return;
    }
    PostHeld();
}

void InputHold::PostHeld()
{
    releasing_ = false;
    qApp->removeEventFilter(this);
    // Clicks held where they reached the window go to the control under them
    // (a release to the control its press went to), as the window would have
    // sent them; keys go to the window, which gives them to the focus.
    QPointer<QWidget> pressed;
    for (auto& [receiver, event] : held_) {
        if (!receiver || !window_) continue;
        QObject* target = receiver;
        std::unique_ptr<QEvent> sent = std::move(event);
        if (receiver == window_->windowHandle() && sent->isPointerEvent()) {
            auto* mouse = static_cast<QMouseEvent*>(sent.get());
            const QPoint at = mouse->position().toPoint();
            QWidget* under = window_->childAt(at);
            if (under == nullptr) under = window_;
            QWidget* widget = under;
            if (sent->type() == QEvent::MouseButtonPress || sent->type() == QEvent::MouseButtonDblClick) {
                pressed = widget;
            } else if (pressed) {
                widget = pressed;
            }
            if (sent->type() == QEvent::MouseButtonRelease && mouse->buttons() == Qt::NoButton) pressed = nullptr;
            if (!widget) continue;
            const QPointF local = widget->mapFrom(window_, mouse->position());
            auto click = std::make_shared<QMouseEvent>(mouse->type(), local, mouse->scenePosition(),
                                                       mouse->globalPosition(), mouse->button(), mouse->buttons(),
                                                       mouse->modifiers(), mouse->pointingDevice());
            // Queued behind the input before it, and with the focus change
            // that the window makes for a press at the moment it is delivered.
            QMetaObject::invokeMethod(
                widget,
                [widget, click] {
                    if (click->type() != QEvent::MouseButtonRelease) GiveClickFocus(widget);
                    QCoreApplication::sendEvent(widget, click.get());
                },
                Qt::QueuedConnection);
            continue;
        } else if (receiver == window_->windowHandle() && sent->type() == QEvent::Wheel) {
            // The wheel goes to where the pointer is, as it would have.
            auto* wheel = static_cast<QWheelEvent*>(sent.get());
            QWidget* under = window_->childAt(wheel->position().toPoint());
            if (under == nullptr) under = window_;
            sent = std::make_unique<QWheelEvent>(under->mapFrom(window_, wheel->position()), wheel->globalPosition(),
                                                 wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(),
                                                 wheel->modifiers(), wheel->phase(), wheel->inverted());
            target = under;
        }
        QCoreApplication::postEvent(target, sent.release());
    }
    held_.clear();
    if (deleteWhenPosted_) deleteLater();
}

void InputHold::ReleaseAndDelete()
{
    deleteWhenPosted_ = true;
    Release();
}
