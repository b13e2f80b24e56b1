// A mix rendered into a WAVE file of any PCM format: the peak of every
// channel found first (one pass over all cores, as the window's render does),
// then the samples encoded and written in order. Memory stays the same
// whatever the duration. Plain C++.
#pragma once

#include "PcmFormat.h"
#include "SynSine.h"
#include "ToneMix.h"

struct MixStyle {
    /// The sum's peak over every channel meets full scale (the window's way);
    /// else a sum of 1 is full scale and louder samples are clipped.
    bool normalize = true;
    double amp = 0.8;
    bool dither = false;
    /// A raised-cosine fade in and out over this many seconds (at most half the sound each).
    double fadeSeconds = 0.0;
    /// Told on the calling thread how much is done (0 to 1); false cancels.
    RenderProgress progress;
    /// Where a failure's system reason goes (an errno value, 0 if none).
    int* systemError = nullptr;
};

/// The largest |s| of any channel over the whole mix: 0, -2 without memory,
/// SynSine::kCanceled when the progress canceled it.
int MixPeak(const ToneMix& mix, double& peak, const RenderProgress& progress = {});

/// Writes the mix as a WAVE file of encoding: 0, or SynSine's codes (-1 a mix
/// that does not fit a WAVE file, -2 no memory, -3 the file cannot be opened,
/// -4 its header, -5 its samples not written, SynSine::kCanceled). A failed or
/// canceled render leaves no file behind and an existing file as it was.
int WriteMixWave(const ToneMix& mix, PcmEncoding encoding, const MixStyle& style, const char* path);
