#include "SpokenControls.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QSlider>

#include <cmath>

namespace {

// The scale rides on the bar as a child object of this name, so that it goes
// with the bar and the accessibility factory can find it.
constexpr char kScaleObjectName[] = "kalvo_spoken_scale";
// A list read by its name carries this property.
constexpr char kNamedListProperty[] = "kalvo_spoken_name";

class ScaleHolder : public QObject {
public:
    ScaleHolder(QSlider* bar, std::function<BarScale()> scale) : QObject(bar), scale_(std::move(scale))
    {
        setObjectName(kScaleObjectName);
    }
    BarScale Scale() const { return scale_(); }

private:
    std::function<BarScale()> scale_;
};

const ScaleHolder* HolderOf(const QObject* bar)
{
    for (const QObject* child : bar->children()) {
        if (child->objectName() == QLatin1String(kScaleObjectName)) return dynamic_cast<const ScaleHolder*>(child);
    }
    return nullptr;
}

// A slider whose value, for assistive technology, is the figure its position
// stands for. Qt's own slider interface would give the raw position.
class SpokenBarAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit SpokenBarAccessible(QSlider* bar) : QAccessibleWidget(bar, QAccessible::Slider) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value) return Scale().Text(Bar()->value());
        // AT-SPI carries a value as a bare number: the description says its
        // unit, as the row's list shows it at the time.
        if (kind == QAccessible::Description && widget()->accessibleDescription().isEmpty()) {
            const QString unit = Scale().unitName;
            if (!unit.isEmpty()) return "単位 " + unit;
        }
        return QAccessibleWidget::text(kind);
    }

    QVariant currentValue() const override { return Scale().At(Bar()->value()); }
    void setCurrentValue(const QVariant& value) override
    {
        const BarScale scale = Scale();
        // The bar clamps to its range; a figure between steps goes to the nearest.
        Bar()->setValue(static_cast<int>(std::lround((value.toDouble() - scale.offset) / scale.perStep)));
    }
    QVariant maximumValue() const override { return Scale().At(Bar()->maximum()); }
    QVariant minimumValue() const override { return Scale().At(Bar()->minimum()); }
    QVariant minimumStepSize() const override { return Scale().perStep * Bar()->singleStep(); }

private:
    QSlider* Bar() const { return static_cast<QSlider*>(widget()); }
    BarScale Scale() const
    {
        const ScaleHolder* holder = HolderOf(widget());
        return holder != nullptr ? holder->Scale() : BarScale{};
    }
};

// A drop-down list named for its purpose. Its child is the popup's item
// view, as in Qt's own list interface, whose selected item a reader says as
// the list's value; opening the popup is its action.
class NamedListAccessible : public QAccessibleWidget {
public:
    explicit NamedListAccessible(QComboBox* list) : QAccessibleWidget(list, QAccessible::ComboBox) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name) return List()->accessibleName();
        if (kind == QAccessible::Value) return List()->currentText();
        return QAccessibleWidget::text(kind);
    }

    // The group box around a list is no label of it: the name says it all.
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation match) const override
    {
        QList<QPair<QAccessibleInterface*, QAccessible::Relation>> found;
        for (const auto& relation : QAccessibleWidget::relations(match)) {
            if (relation.second != QAccessible::Label || relation.first->role() != QAccessible::Grouping) {
                found.append(relation);
            }
        }
        return found;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        const bool open = List()->view() != nullptr && List()->view()->isVisible();
        state.expandable = true;
        state.expanded = open;
        state.collapsed = !open;
        return state;
    }

    int childCount() const override { return List()->view() != nullptr ? 1 : 0; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 && List()->view() != nullptr ? QAccessible::queryAccessibleInterface(List()->view())
                                                       : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child != nullptr && List()->view() != nullptr && child->object() == List()->view() ? 0 : -1;
    }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString& action) override
    {
        if (action != showMenuAction() && action != pressAction()) return;
        if (List()->view() != nullptr && List()->view()->isVisible()) {
            List()->hidePopup();
        } else {
            List()->showPopup();
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QComboBox* List() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* SpokenControlsFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("QSlider") && HolderOf(object) != nullptr) {
        return new SpokenBarAccessible(static_cast<QSlider*>(object));
    }
    if (className == QLatin1String("QComboBox") && object->property(kNamedListProperty).toBool()) {
        return new NamedListAccessible(static_cast<QComboBox*>(object));
    }
    return nullptr;
}

// With assistive technology on from the start, Qt may have made a control's
// interface while constructing it, before it was told how to read: that one
// goes, and the next query makes the one of Interface.
template <typename Interface>
void ReplaceMadeInterface(QWidget* control)
{
    static const bool installed = [] {
        QAccessible::installFactory(SpokenControlsFactory);
        return true;
    }();
    (void)installed;
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(control);
    if (made != nullptr && dynamic_cast<Interface*>(made) == nullptr) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

}  // namespace

QString BarScale::Text(int position) const
{
    const QString figure = QString::number(At(position), 'f', decimals);
    return unit.isEmpty() ? figure : figure + ' ' + unit;
}

void SetSpokenScale(QSlider* bar, std::function<BarScale()> scale)
{
    delete HolderOf(bar);
    new ScaleHolder(bar, std::move(scale));
    ReplaceMadeInterface<SpokenBarAccessible>(bar);
}

void SetSpokenName(QComboBox* list, const QString& name)
{
    list->setAccessibleName(name);
    list->setProperty(kNamedListProperty, true);
    ReplaceMadeInterface<NamedListAccessible>(list);
    // The popup's item view marks the selected item only once the popup has
    // opened; a reader asks it for the list's value at any time.
    const auto markSelected = [list](int index) {
        QAbstractItemView* view = list->view();
        if (view == nullptr) return;
        if (index < 0) {
            view->clearSelection();
            view->setCurrentIndex(QModelIndex());
        } else {
            view->setCurrentIndex(list->model()->index(index, list->modelColumn(), list->rootModelIndex()));
        }
    };
    markSelected(list->currentIndex());
    QObject::connect(list, &QComboBox::currentIndexChanged, list, markSelected);
}
