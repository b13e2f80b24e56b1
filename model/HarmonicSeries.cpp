/*
 * Lists up to count multiples of a fundamental, starting at 1 + step; step 2 gives 3, 5, 7.
 */
#include "HarmonicSeries.h"

std::vector<Harmonic> HarmonicSeries(double fundamental, std::uint32_t rate, int step, std::size_t count)
{
    std::vector<Harmonic> series;
    const double half = rate * 0.5;
    for (int n = 1 + step; series.size() < count; n += step) {
        const double multiple = n * fundamental;
        // A multiple at exactly half the rate is left out: 440 Hz at 44100 ends with the 50th,
        // 22000 Hz.
        if (!(multiple < half)) break;
        series.push_back({n, multiple});
    }
    return series;
}
