// Signal sets for tests, written as a list of tones.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "SynSine.h"

struct Signal {
    double frequency;
    double ratio;
    bool muted = false;
};

/// Sizes set for the signals and stores them with the other parameters.
inline void Fill(SynSine& set, std::uint32_t fs, std::uint16_t bits, double duration, double amp,
                 const std::vector<Signal>& signals)
{
    ASSERT_EQ(set.AllocSynSine(fs, bits, duration, static_cast<std::uint16_t>(signals.size()), true), 0);
    set.SetAmp(amp);
    for (std::uint16_t i = 0; i < signals.size(); ++i) {
        set.SetFrequency(i, signals[i].frequency);
        set.SetAmplitude(i, signals[i].ratio);
        if (signals[i].muted) set.SetMute(i);
    }
}
