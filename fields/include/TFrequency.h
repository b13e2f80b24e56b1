// The value behind one frequency row: the typed text in the row's unit, kept
// in hertz, and shown back in the unit chosen in the row's unit list.
#pragma once

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TFrequency {
public:
    static constexpr double kEmpty = -1.0;
    static constexpr int kUnitHz = 0;
    static constexpr int kUnitKHz = 1;

    /// Parses Edit in the chosen unit and stores it: 0 for a number, -1 for an
    /// empty or rejected text (which also shows a message) that leaves the row empty.
    int TransStr();
    /// Stores v (hertz) and shows it.
    void SetValue(double v);
    /// Shows Value in the chosen unit; nothing when it is not above 0.
    void Display();
    /// The frequency in hertz; not above 0 means empty.
    double GetValue() const { return get_ ? get_() : Value; }
    /// The frequency the shown text gives when it is read again, as collecting
    /// the settings reads it; not above 0 when empty. Changes nothing.
    double ShownValue() const;

    /// Keeps the value elsewhere (the window's document): read through get,
    /// stored through set, after which its keeper has the field show it.
    /// Unbound, the field keeps and shows its own value.
    void Bind(std::function<double()> get, std::function<void(double)> set)
    {
        get_ = std::move(get);
        set_ = std::move(set);
    }

    // The row's controls, bound by the window; the field owns none of them.
    QPushButton* ToneButton = nullptr;
    QLineEdit* Edit = nullptr;
    QComboBox* UnitBox = nullptr;
    QLabel* Label = nullptr;
    QPushButton* EraseButton = nullptr;

private:
    double Value = kEmpty;
    std::function<double()> get_;
    std::function<void(double)> set_;
};
