// The kinds of control the window is built from, set up the way the program
// expects them, and their change and click events.
#pragma once

#include <QGroupBox>
#include <QRect>
#include <QStringList>

#include "ControlEvents.h"

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QPushButton;
class QSlider;

/// A drop-down list that only picks one of its items (no typing), with no
/// item selected until the program selects one.
QComboBox* MakePickList(QWidget* parent, const QRect& geometry, const QStringList& items);

/// A horizontal track bar: positions 0 to 100, page size 5, a tick at every
/// position below the bar, at position 0. The mouse wheel moves it only while
/// it has the keyboard focus (a wheel passing over it changes nothing).
QSlider* MakeTrackBar(QWidget* parent, const QRect& geometry);

/// A push button that Enter presses as well as Space (see PressOnEnter).
QPushButton* MakePushButton(QWidget* parent, const QString& caption, const QRect& geometry);

/// Enter presses the button while it has the focus, as Space does, as on the
/// desktop the layout was made for (Qt presses on Enter only inside dialogs).
void PressOnEnter(QAbstractButton* button);

/// Makes buttons one tab stop: Tab lands on the current one (the checked one
/// of a radio group), the arrow keys move among them (wrapping around), and
/// selecting moves the current one. With pressOnMove the arrow keys also
/// press the button they move to, as they select in a radio group.
void MakeOneTabStop(const QList<QAbstractButton*>& buttons, bool pressOnMove);

/// The user picked an item of the list (programmatic selection raises nothing).
void OnChange(QComboBox* list, NotifyEvent handler);
/// The bar's position changed: by the user, or by the program, in which case
/// the handler runs synchronously inside the move.
void OnChange(QSlider* bar, NotifyEvent handler);
/// The button was clicked (mouse or keyboard).
void OnClick(QAbstractButton* button, NotifyEvent handler);

/// A captioned group of radio buttons of which exactly one is selected once the
/// program selected one; items are laid out in columns, filling column by column.
class RadioGroup : public QGroupBox {
public:
    RadioGroup(QWidget* parent, const QRect& geometry, const QString& caption, const QStringList& items,
               int columns = 1);

    /// The selected item, or -1 when none is.
    int ItemIndex() const;
    void SetItemIndex(int index);
    /// The user selected an item (programmatic selection raises nothing).
    void OnClick(NotifyEvent handler);

private:
    QButtonGroup* buttons_;
};
