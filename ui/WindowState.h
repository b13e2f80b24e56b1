// Everything in the window that decides the sound: the output settings and
// the twenty rows, as values the fields hold (not as texts, which may hold
// typing not yet taken). Undo keeps one per step; settings files are made
// from one and give one back.
#pragma once

#include <array>

struct RowState {
    double frequency = -1.0;  ///< Hz; not above 0: empty
    int frequencyUnit = 0;    ///< index into the row's unit list
    double amplitude = -1.0;  ///< ratio; negative: empty
    int amplitudeUnit = 0;
    bool mute = false;
    bool operator==(const RowState&) const = default;
};

struct WindowState {
    int rateIndex = 1;
    int bitsIndex = 1;
    double duration = 0.5;  ///< seconds
    int durationUnit = 0;
    double amplitude = 0.8;  ///< the overall amplitude's ratio
    int amplitudeUnit = 0;
    std::array<RowState, 20> rows{};
    bool operator==(const WindowState&) const = default;
};
