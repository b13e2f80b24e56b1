// The value behind one amplitude row: a linear ratio shown twice, as text in
// the row's unit (plain ratio, percent or decibels) and as a track-bar position.
#pragma once

#include <cstdint>
#include <functional>

#include "SpokenControls.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSlider;

class TAmplitude {
public:
    static constexpr double kEmpty = -1.0;
    static constexpr int kUnitRatio = 0;
    static constexpr int kUnitPercent = 1;
    static constexpr int kUnitDecibel = 2;

    /// Parses Edit in the chosen unit and stores the ratio: 0 for a number, -1
    /// for an empty or rejected text (which also shows a message).
    int TransStr();
    /// The bar's change event: takes the value from the bar's position, unless
    /// the change is the program's own move of the bar.
    void BarChanged();
    /// Stores v and shows it.
    void SetValue(double v);
    /// Shows Value as text and bar position in the chosen unit.
    void Display();
    /// The ratio; negative means empty.
    double GetValue() const { return get_ ? get_() : Value; }
    /// The ratio the shown text gives when it is read again, as collecting
    /// the settings reads it; negative when empty. Changes nothing.
    double ShownValue() const;
    /// What the bar's positions stand for in the chosen unit (a ratio,
    /// percent or decibels), for a screen reader to say.
    BarScale BarReading() const;

    /// Keeps the value elsewhere (the window's document): read through get,
    /// stored through set, after which its keeper has the field show it.
    /// Unbound, the field keeps and shows its own value.
    void Bind(std::function<double()> get, std::function<void(double)> set)
    {
        get_ = std::move(get);
        set_ = std::move(set);
    }

    // The row's controls, bound by the window; the field owns none of them.
    QLineEdit* Edit = nullptr;
    QComboBox* UnitBox = nullptr;
    QPushButton* EraseButton = nullptr;
    QPushButton* UnityButton = nullptr;
    QSlider* Bar = nullptr;
    QCheckBox* MuteBox = nullptr;

private:
    void MoveBar(int position);
    /// The ratio a number typed in the chosen unit stands for.
    double RatioOfNumber(double number) const;

    double Value = 0.0;
    std::function<double()> get_;
    std::function<void(double)> set_;
    std::uint8_t BarArmed = 1;  // 0 only while Display moves the bar itself
};
