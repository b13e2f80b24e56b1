/*
 * Checks which overtones HarmonicSeries lists for a fundamental: numbers start at 1 + step and
 * rise by step until the count is reached or a frequency is no longer below half the rate. Each
 * case compares the numbers first, then the frequencies.
 */
#include "HarmonicSeries.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> Numbers(const std::vector<Harmonic>& series)
{
    std::vector<int> numbers;
    for (const Harmonic& h : series) numbers.push_back(h.number);
    return numbers;
}

TEST(HarmonicSeries, StopsAtTheCountOrAtTheFirstNotBelowHalfTheRate)
{
    struct Case {
        double fundamental;
        std::uint32_t rate;
        int step;
        std::size_t count;
        std::vector<int> numbers;
    };
    const Case cases[] = {
        {440.0, 48000, 1, 19, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
        {440.0, 48000, 1, 3, {2, 3, 4}},
        {1000.0, 8000, 1, 19, {2, 3}},       // 4 kHz is half the rate: not below it
        {1000.0, 8000, 2, 19, {3}},          // the odd ones
        {2500.0, 11025, 2, 19, {}},          // the third is already too high
        {0.001, 8000, 2, 19, {3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31, 33, 35, 37, 39}},
    };
    for (const Case& c : cases) {
        const std::vector<Harmonic> series = HarmonicSeries(c.fundamental, c.rate, c.step, c.count);
        EXPECT_EQ(Numbers(series), c.numbers) << c.fundamental << " Hz at " << c.rate << ", step " << c.step;
        // Exact equality holds if each frequency is one multiplication; a running sum could gather
        // rounding errors.
        for (const Harmonic& h : series) EXPECT_EQ(h.hertz, h.number * c.fundamental);
    }
}

}  // namespace
