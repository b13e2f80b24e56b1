/*
 * Builds input controls and gives them keyboard and wheel behaviour through small event filters.
 * Each filter is a child of a control it serves, so a bare new is enough and Qt deletes it with
 * that control. The handler functions connect a control's signal through CallHandler, and the
 * signal chosen decides whether changes made by code reach the handler too.
 */
#include "Controls.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "HandlerErrors.h"

namespace {

// Enter (either key) presses the button it reaches.
class EnterPresses : public QObject {
public:
    explicit EnterPresses(QAbstractButton* button) : QObject(button), button_(button) { button->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Keypad Enter carries KeypadModifier, so that modifier is ignored; Ctrl+Enter and the
        // like pass on to the button.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
            return false;
        }
        button_->click();
        // Consumed, so that the button or its window does not act on the same key again.
        return true;
    }

private:
    QAbstractButton* button_;
};

// A wheel turned over the bar moves it only when the bar has the focus.
class WheelNeedsFocus : public QObject {
public:
    explicit WheelNeedsFocus(QWidget* widget) : QObject(widget), widget_(widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        return event->type() == QEvent::Wheel && !widget_->hasFocus();
    }

private:
    QWidget* widget_;
};

// Buttons that share one tab stop: only the current one takes Tab focus.
class OneTabStop : public QObject {
public:
    // The list must not be empty, since its first button becomes the parent. With pressOnMove an
    // arrow key also clicks the button it moves to.
    OneTabStop(const QList<QAbstractButton*>& buttons, bool pressOnMove)
        : QObject(buttons.front()), buttons_(buttons), pressOnMove_(pressOnMove)
    {
        for (QAbstractButton* button : buttons_) {
            button->installEventFilter(this);
            QObject::connect(button, &QAbstractButton::toggled, this, [this] { Refresh(); });
        }
        Refresh();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A button on its way out (its QWidget part clearing the focus) is no button any more.
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (button == nullptr) return false;
        if (event->type() == QEvent::FocusIn) {
            current_ = button;
            Refresh();
            return false;
        }
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & ~Qt::KeypadModifier) return false;
        int step = 0;
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Left) step = -1;
        if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Right) step = 1;
        if (step == 0) return false;
        const auto count = static_cast<int>(buttons_.size());
        // Wraps at both ends: with three buttons, Up on index 0 gives (0 - 1 + 3) % 3 = 2 and Down
        // on index 2 gives (2 + 1 + 3) % 3 = 0. Adding count keeps the dividend from going
        // negative.
        QAbstractButton* next = buttons_[(buttons_.indexOf(button) + step + count) % count];
        current_ = next;
        Refresh();
        next->setFocus(Qt::TabFocusReason);
        // In a radio group this click checks the button, and its toggled signal runs Refresh
        // again; until then the previously checked button keeps the tab stop.
        if (pressOnMove_) next->click();
        return true;
    }

private:
    // The current button is the checked one of a radio group, else the one
    // that had the focus last, else the first.
    void Refresh()
    {
        QAbstractButton* stop = current_ != nullptr ? current_ : buttons_.front();
        for (QAbstractButton* button : buttons_) {
            if (button->isCheckable() && button->isChecked()) stop = button;
        }
        for (QAbstractButton* button : buttons_) {
            // ClickFocus keeps the other buttons reachable with the mouse while Tab skips them.
            button->setFocusPolicy(button == stop ? Qt::StrongFocus : Qt::ClickFocus);
        }
    }

    QList<QAbstractButton*> buttons_;
    QAbstractButton* current_ = nullptr;
    bool pressOnMove_;
};

constexpr int kBarMaximum = 100;
constexpr int kBarPageSize = 5;
// Room the group box's caption takes above its items.
constexpr int kCaptionHeight = 14;
constexpr int kItemInset = 6;
}  // namespace

QComboBox* MakePickList(QWidget* parent, const QRect& geometry, const QStringList& items)
{
    auto* list = new QComboBox(parent);
    list->setEditable(false);
    list->addItems(items);
    // Adding items to an empty list selects the first; this starts it with nothing picked.
    list->setCurrentIndex(-1);
    list->setGeometry(geometry);
    return list;
}

QSlider* MakeTrackBar(QWidget* parent, const QRect& geometry)
{
    auto* bar = new QSlider(Qt::Horizontal, parent);
    bar->setRange(0, kBarMaximum);
    bar->setPageStep(kBarPageSize);
    bar->setSingleStep(1);
    bar->setTickPosition(QSlider::TicksBelow);
    bar->setTickInterval(1);
    bar->setValue(0);
    bar->setGeometry(geometry);
    new WheelNeedsFocus(bar);
    return bar;
}

QPushButton* MakePushButton(QWidget* parent, const QString& caption, const QRect& geometry)
{
    auto* button = new QPushButton(caption, parent);
    button->setGeometry(geometry);
    PressOnEnter(button);
    return button;
}

void PressOnEnter(QAbstractButton* button) { new EnterPresses(button); }

void MakeOneTabStop(const QList<QAbstractButton*>& buttons, bool pressOnMove)
{
    if (!buttons.isEmpty()) new OneTabStop(buttons, pressOnMove);
}

void OnChange(QComboBox* list, NotifyEvent handler)
{
    // activated comes only from a user's choice, even of the item already shown; setCurrentIndex
    // in code does not call the handler.
    QObject::connect(list, &QComboBox::activated, list, [list, handler = std::move(handler)](int) { CallHandler(handler, list); });
}

void OnChange(QSlider* bar, NotifyEvent handler)
{
    // valueChanged also comes from setValue in code, but only when the value differs; the direct
    // connection runs the handler before setValue returns.
    QObject::connect(bar, &QSlider::valueChanged, bar,
                     [bar, handler = std::move(handler)](int) { CallHandler(handler, bar); }, Qt::DirectConnection);
}

void OnClick(QAbstractButton* button, NotifyEvent handler)
{
    QObject::connect(button, &QAbstractButton::clicked, button,
                     [button, handler = std::move(handler)](bool) { CallHandler(handler, button); });
}

RadioGroup::RadioGroup(QWidget* parent, const QRect& geometry, const QString& caption, const QStringList& items,
                       int columns)
    : QGroupBox(caption, parent), buttons_(new QButtonGroup(this))
{
    setGeometry(geometry);
    // Qt would name the group after the group box around it.
    setAccessibleName(caption);
    buttons_->setExclusive(true);
    // Rounded up, then filled column by column: five items in two columns give (5 + 2 - 1) / 2 = 3
    // rows, so item 4 lands in column 4 / 3 = 1, row 4 % 3 = 1. There must be at least one item
    // and one column, as both counts lead to divisors.
    const int rows = (static_cast<int>(items.size()) + columns - 1) / columns;
    const int columnWidth = (geometry.width() - kItemInset) / columns;
    const int rowHeight = (geometry.height() - kCaptionHeight - 2) / rows;
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        button->setGeometry(kItemInset / 2 + (i / rows) * columnWidth, kCaptionHeight + (i % rows) * rowHeight,
                            columnWidth, rowHeight);
        // The id is the item's index, which ItemIndex and SetItemIndex rely on.
        buttons_->addButton(button, i);
    }
    // One tab stop on the selected item; the arrow keys select, as a click does.
    MakeOneTabStop(buttons_->buttons(), true);
}

// Gives -1 while no item is selected.
int RadioGroup::ItemIndex() const { return buttons_->checkedId(); }

void RadioGroup::SetItemIndex(int index)
{
    // An index without a button, -1 included, leaves the selection as it was.
    if (QAbstractButton* button = buttons_->button(index)) button->setChecked(true);
}

void RadioGroup::OnClick(NotifyEvent handler)
{
    // idClicked comes from mouse clicks and from the arrow keys, which click the button;
    // SetItemIndex does not call the handler.
    QObject::connect(buttons_, &QButtonGroup::idClicked, this, [this, handler = std::move(handler)](int) {
        CallHandler(handler, this);
    });
}
