// What live playback sounds: the twenty rows by their numbers, the output
// rate and bits, the overall amplitude and the file's duration (whose peak
// the live sound is normalized by, as the file would be). A fixed-size value,
// so that it can be handed to the audio thread without allocating.
#pragma once

#include <array>
#include <cstdint>

#include "SynSine.h"

inline constexpr std::size_t kLiveRows = 20;

struct LiveRow {
    double frequency = 0.0;  ///< Hz; sounds while 0 < frequency < rate / 2 and ratio > 0
    double ratio = 0.0;      ///< 0 for a muted or empty row
    double phase = 0.0;      ///< where it starts in its cycle, 0 … 1 (SynSine::SetPhase)
    bool operator==(const LiveRow&) const = default;
};

struct LiveTone {
    std::uint32_t rate = 48000;
    std::uint16_t bits = 16;
    double duration = 1.0;
    double amp = 1.0;
    std::array<LiveRow, kLiveRows> rows{};
    /// The largest |sum| of the sounding rows over the file's samples, as
    /// SynSine::SumPeak finds it; below 0 while it is not known yet.
    double peak = -1.0;
    /// Told back by the audio thread once it plays this tone (0: none).
    std::uint64_t serial = 0;

    /// Whether row k can sound at this rate.
    bool Sounds(std::size_t k) const
    {
        return rows[k].ratio > 0.0 && rows[k].frequency > 0.0 && rows[k].frequency < rate * 0.5;
    }
    /// The same sound (whatever the peak and the serial).
    bool SameSound(const LiveTone& other) const
    {
        return rate == other.rate && bits == other.bits && duration == other.duration && amp == other.amp &&
               rows == other.rows;
    }
};

/// The file's set of the tone: its sounding rows in row order, at its rate,
/// depth, duration and amplitude. 0, or AllocSynSine's code.
int SignalSetOf(const LiveTone& tone, SynSine& set);
/// The tone's peak as the render finds it (SynSine::SumPeak of its set): 0,
/// or a code of SumPeak's (kCanceled when progress canceled it).
int SumPeakOf(const LiveTone& tone, double& peak, const RenderProgress& progress = {});
