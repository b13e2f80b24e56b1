#include "Controls.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QRadioButton>
#include <QSlider>

#include "HandlerErrors.h"

namespace {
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
    return bar;
}

void OnChange(QComboBox* list, NotifyEvent handler)
{
    QObject::connect(list, &QComboBox::activated, list, [list, handler = std::move(handler)](int) { CallHandler(handler, list); });
}

void OnChange(QSlider* bar, NotifyEvent handler)
{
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
    buttons_->setExclusive(true);
    const int rows = (static_cast<int>(items.size()) + columns - 1) / columns;
    const int columnWidth = (geometry.width() - kItemInset) / columns;
    const int rowHeight = (geometry.height() - kCaptionHeight - 2) / rows;
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        button->setGeometry(kItemInset / 2 + (i / rows) * columnWidth, kCaptionHeight + (i % rows) * rowHeight,
                            columnWidth, rowHeight);
        buttons_->addButton(button, i);
    }
}

int RadioGroup::ItemIndex() const { return buttons_->checkedId(); }

void RadioGroup::SetItemIndex(int index)
{
    if (QAbstractButton* button = buttons_->button(index)) button->setChecked(true);
}

void RadioGroup::OnClick(NotifyEvent handler)
{
    QObject::connect(buttons_, &QButtonGroup::idClicked, this, [this, handler = std::move(handler)](int) {
        CallHandler(handler, this);
    });
}
