// How track bars and drop-down lists read to a screen reader.
//
// A bar's position is a step number (0 to 100); what the user means by it is
// the figure the row shows, in the row's unit: a ratio, percent or decibels.
// The bar's accessible value is that figure, so that a reader says "-150 dB"
// where the edit beside it says "-150.000", and each step is announced as the
// figure's change. AT-SPI carries only the number; the bar's description
// names the unit.
//
// A list's accessible name, left to Qt on Linux, is its selected item, with
// the caption of its group box as its label: twenty lists read "単位 [Hz]".
// A named list says what it is for instead, and its selection is its value.
#pragma once

#include <QString>

#include <functional>

class QComboBox;
class QSlider;

/// What position p of a bar stands for: offset + p × perStep, in unit.
struct BarScale {
    double offset = 0.0;
    double perStep = 1.0;
    /// Follows the figure after a blank ("%", "dB"); empty for a plain number.
    QString unit;
    /// Digits after the point in the spoken figure.
    int decimals = 0;
    /// The unit as its list names it ("なし", "%", "dB"), for the bar's description.
    QString unitName;

    double At(int position) const { return offset + position * perStep; }
    /// The figure with its unit, as a screen reader says it: "0.50", "50 %", "-150 dB".
    QString Text(int position) const;
};

/// From now on the bar reads as scale() says at the moment it is asked (the
/// row's unit may change at any time). Without it a bar reads its position.
void SetSpokenScale(QSlider* bar, std::function<BarScale()> scale);

/// The list's accessible name becomes name; its selected item is its value
/// (and stays the name of the item its popup shows as selected).
void SetSpokenName(QComboBox* list, const QString& name);
