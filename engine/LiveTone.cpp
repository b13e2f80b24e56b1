/*
 * Packs a live tone's sounding rows into a signal set, through which the peak of their sum is then
 * found.
 */
#include "LiveTone.h"

int SignalSetOf(const LiveTone& tone, SynSine& set)
{
    // Counted first, because the allocation takes the number of signals.
    std::uint16_t sounding = 0;
    for (std::size_t k = 0; k < kLiveRows; ++k) sounding += tone.Sounds(k) ? 1 : 0;
    const int allocated = set.AllocSynSine(tone.rate, tone.bits, tone.duration, sounding, true);
    if (allocated != 0) return allocated;
    set.SetAmp(tone.amp);
    // Advances only for sounding rows, so the set has no gaps: rows 0 and 2 become signals 0 and
    // 1.
    std::uint16_t m = 0;
    for (std::size_t k = 0; k < kLiveRows; ++k) {
        if (!tone.Sounds(k)) continue;
        set.SetFrequency(m, tone.rows[k].frequency);
        set.SetAmplitude(m, tone.rows[k].ratio);
        set.SetPhase(m, tone.rows[k].phase);
        ++m;
    }
    return 0;
}

int SumPeakOf(const LiveTone& tone, double& peak, const RenderProgress& progress)
{
    bool sounds = false;
    for (std::size_t k = 0; k < kLiveRows; ++k) sounds = sounds || tone.Sounds(k);
    if (!sounds) {
        peak = 0.0;  // silence, as the file of these rows would hold
        return 0;
    }
    SynSine set;
    const int allocated = SignalSetOf(tone, set);
    // The allocation's code is passed on, with peak left unwritten.
    if (allocated != 0) return allocated;
    return set.SumPeak(peak, progress);
}
