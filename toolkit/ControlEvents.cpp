/*
 * Turns focus and key events on a control into handler calls. Each registration installs an event
 * filter that is a child of the control and is deleted with it. The filters return false, so the
 * control still acts on the event after the handler has run.
 */
#include "ControlEvents.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QWidget>

#include "HandlerErrors.h"

namespace {

class ExitFilter : public QObject {
public:
    ExitFilter(QWidget* control, NotifyEvent handler) : QObject(control), handler_(std::move(handler)) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // Switching to another window or opening a popup does not end the user's work in this
            // control, so neither counts as an exit.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) CallHandler(handler_, watched);
        }
        return false;
    }

private:
    NotifyEvent handler_;
};

class KeyPressFilter : public QObject {
public:
    KeyPressFilter(QWidget* control, KeyPressEvent handler) : QObject(control), handler_(std::move(handler)) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            CallHandler(handler_, watched, QChar(kEnterKey));
            break;
        case Qt::Key_Tab:
            CallHandler(handler_, watched, QChar(kTabKey));
            break;
        default:
            // One call per character the key produces, so keys without text, such as the arrows,
            // make none.
            for (QChar c : key->text()) CallHandler(handler_, watched, c);
            break;
        }
        return false;  // the control still gets the key
    }

private:
    KeyPressEvent handler_;
};

}  // namespace

void OnExit(QWidget* control, NotifyEvent handler) { control->installEventFilter(new ExitFilter(control, std::move(handler))); }

void OnKeyPress(QWidget* control, KeyPressEvent handler)
{
    control->installEventFilter(new KeyPressFilter(control, std::move(handler)));
}
