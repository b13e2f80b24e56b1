// The command line's mix against sums and phases worked out here in 113-bit
// arithmetic (quadmath on x86, long double where that is as wide): sines
// placed by the pan law, band-limited waveforms, sweeps far into a minute,
// and blocks that come out the same whatever thread computes them, in any order.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "SineKernels.h"
#include "MultitonePhases.h"
#include "RepeatingPeriod.h"
#include "ToneMix.h"
#include "WideMath.h"

namespace {

constexpr std::size_t B = kKernelBlock;

// sin(2 pi x cycles), only the fraction of the cycles taken.
double SineOfCycles(Wide cycles) { return static_cast<double>(WideSin(2 * kWidePi * (cycles - WideFloor(cycles)))); }

// sin(2 pi f n / fs): f x n is exact in 113 bits.
double ExactSine(double frequency, std::uint64_t n, double rate)
{
    return SineOfCycles(static_cast<Wide>(frequency) * static_cast<Wide>(n) / static_cast<Wide>(rate));
}

// The first sample of the last block of a sound, whole or not.
std::uint64_t LastBlock(std::uint64_t samples) { return (samples - 1) / B * B; }

TEST(ToneMix, PanGainsAreEqualPowerAndSilentOnTheFarChannel)
{
    struct Case {
        double pan, left, right;
    };
    // cos and sin of 0, pi / 8, pi / 4, 3 pi / 8, pi / 2.
    const Case cases[] = {
        {-1.0, 1.0, 0.0},
        {-0.5, 0.92387953251128674, 0.38268343236508977},
        {0.0, 0.70710678118654752, 0.70710678118654752},
        {0.5, 0.38268343236508977, 0.92387953251128674},
        {1.0, 0.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pan " << c.pan);
        const std::vector<double> gains = PanGains(c.pan);
        ASSERT_EQ(gains.size(), 2u);
        EXPECT_NEAR(gains[0], c.left, 2e-16);
        EXPECT_NEAR(gains[1], c.right, 2e-16);
        // The far channel of a tone at either end is silent, not merely quiet.
        if (c.left == 0.0) {
            EXPECT_EQ(gains[0], 0.0);
        }
        if (c.right == 0.0) {
            EXPECT_EQ(gains[1], 0.0);
        }
    }
    for (double pan = -1.0; pan <= 1.0; pan += 1.0 / 64) {
        const std::vector<double> gains = PanGains(pan);
        EXPECT_NEAR(gains[0] * gains[0] + gains[1] * gains[1], 1.0, 1e-15) << "pan " << pan;
    }
}

TEST(ToneMix, SinesFollowTheExactSineOnEachChannelByThePanLaw)
{
    if (!kHaveWide) GTEST_SKIP() << "no 113-bit arithmetic on this machine";
    struct Tone {
        double frequency, level, pan;
    };
    const Tone tones[] = {
        {440.0, 0.5, -1.0},  // the left channel only
        {1234.5678901, 0.25, 0.3},
        {23999.9, 0.125, 0.0},
        {0.01, 0.75, 0.9},
        {6000.0, -0.2, 1.0},  // the right channel only, inverted
    };
    constexpr std::uint32_t rate = 48000;
    const std::uint64_t samples = 60ULL * rate;
    ToneMix mix(rate, 2, samples);
    double levels = 0.0;
    for (const Tone& tone : tones) {
        mix.Add(MixSine{tone.frequency, tone.level, PanGains(tone.pan)});
        levels += std::fabs(tone.level);
    }
    const double tolerance = levels * RecurrenceErrorBound() + 1e-14;
    std::vector<double> out(B * 2);
    for (std::uint64_t first : {std::uint64_t{0}, std::uint64_t{B}, LastBlock(samples) - B}) {
        mix.Block(first, out.data());
        double worst = 0.0;
        for (std::size_t i = 0; i < B; ++i) {
            for (int c = 0; c < 2; ++c) {
                Wide expected = 0;
                for (const Tone& tone : tones) {
                    // The pan law itself: cos and sin of (pan + 1) pi / 4.
                    const Wide angle = (static_cast<Wide>(tone.pan) + 1) * kWidePi / 4;
                    const Wide gain = c == 0 ? WideCos(angle) : WideSin(angle);
                    expected += static_cast<Wide>(tone.level) * gain * ExactSine(tone.frequency, first + i, rate);
                }
                worst = std::max(worst, std::fabs(out[i * 2 + c] - static_cast<double>(expected)));
            }
        }
        EXPECT_LE(worst, tolerance) << "block at " << first;
    }

    // A tone placed at one end leaves the other channel exactly silent.
    ToneMix left(rate, 2, samples);
    left.Add(MixSine{440.0, 1.0, PanGains(-1.0)});
    left.Block(B, out.data());
    double right = 0.0, loudest = 0.0;
    for (std::size_t i = 0; i < B; ++i) {
        loudest = std::max(loudest, std::fabs(out[i * 2]));
        right = std::max(right, std::fabs(out[i * 2 + 1]));
    }
    EXPECT_GT(loudest, 0.99);
    EXPECT_EQ(right, 0.0);
}

// The waveforms' Fourier coefficients by their textbook definitions.
double Coefficient(Waveform waveform, int n)
{
    switch (waveform) {
    case Waveform::Sawtooth:
        return 1.0 / n;
    case Waveform::Square:
        return n % 2 == 1 ? 1.0 / n : 0.0;
    case Waveform::Triangle:
        return n % 2 == 0 ? 0.0 : std::pow(-1.0, (n - 1) / 2) / (static_cast<double>(n) * n);
    }
    return 0.0;
}

const char* Name(Waveform waveform)
{
    return waveform == Waveform::Sawtooth ? "sawtooth" : waveform == Waveform::Square ? "square" : "triangle";
}

TEST(ToneMix, BandLimitedWaveformsHaveEveryPartialBelowHalfTheRate)
{
    if (!kHaveWide) GTEST_SKIP() << "no 113-bit arithmetic on this machine";
    struct Case {
        Waveform waveform;
        double frequency;
        std::uint32_t rate;
        std::size_t partials;
    };
    const Case cases[] = {
        {Waveform::Sawtooth, 27.5, 48000, 872},  // 872 x 27.5 = 23980
        {Waveform::Square, 27.5, 48000, 436},
        {Waveform::Triangle, 27.5, 48000, 436},
        {Waveform::Sawtooth, 1000.0, 48000, 23},  // the 24th harmonic is half the rate: left out
        {Waveform::Square, 8000.0, 48000, 1},     // the 3rd likewise
        {Waveform::Triangle, 110.0, 44100, 100},  // 199 x 110 = 21890
    };
    constexpr double level = 0.8;
    std::vector<double> out(B);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << Name(c.waveform) << " at " << c.frequency << " Hz, " << c.rate << " Hz");
        const double nyquist = c.rate / 2.0;
        const std::vector<MixSine> partials = BandLimitedPartials(c.waveform, c.frequency, level, c.rate);
        ASSERT_EQ(partials.size(), c.partials);
        // The partials in order of harmonic number, each with its coefficient and sign.
        std::size_t k = 0;
        for (int n = 1; n * c.frequency < nyquist; ++n) {
            if (Coefficient(c.waveform, n) == 0.0) continue;
            ASSERT_LT(k, partials.size());
            EXPECT_EQ(partials[k].frequency, n * c.frequency) << "harmonic " << n;
            EXPECT_NEAR(partials[k].level, level * Coefficient(c.waveform, n), 1e-16) << "harmonic " << n;
            ++k;
        }
        EXPECT_EQ(k, partials.size());
        for (const MixSine& partial : partials) EXPECT_LT(partial.frequency, nyquist);

        // The mix of them against the Fourier sum, early and late in a minute.
        const std::uint64_t samples = 60ULL * c.rate;
        ToneMix mix(c.rate, 1, samples);
        double levels = 0.0;
        for (const MixSine& partial : partials) {
            mix.Add(partial);
            levels += std::fabs(partial.level);
        }
        for (std::uint64_t first : {std::uint64_t{0}, LastBlock(samples) - B}) {
            mix.Block(first, out.data());
            double worst = 0.0;
            for (std::size_t i = 0; i < B; i += 13) {
                Wide expected = 0;
                for (int n = 1; n * c.frequency < nyquist; ++n) {
                    const double a = Coefficient(c.waveform, n);
                    if (a != 0.0) expected += level * a * static_cast<Wide>(ExactSine(n * c.frequency, first + i, c.rate));
                }
                worst = std::max(worst, std::fabs(out[i] - static_cast<double>(expected)));
            }
            EXPECT_LE(worst, levels * RecurrenceErrorBound() + 1e-13) << "block at " << first;
        }
    }
}

// The sum of a waveform's partials at sample n, in long double: the phase of
// the fundamental exact (113 bits), each harmonic's sine from the one below by
// sin((k + 1) x) = 2 cos x sin(k x) - sin((k - 1) x), which stays within
// about k units of the long double's last place.
double PartialSum(Waveform waveform, double frequency, double level, std::uint64_t n, std::uint32_t rate)
{
    const Wide cycles = static_cast<Wide>(frequency) * static_cast<Wide>(n) / static_cast<Wide>(rate);
    const long double x = static_cast<long double>(2 * kWidePi * (cycles - WideFloor(cycles)));
    const long double twiceCos = 2.0L * std::cos(x);
    long double below = 0.0L, sine = std::sin(x), sum = 0.0L;
    for (int k = 1; k * frequency < rate / 2.0; ++k) {
        sum += static_cast<long double>(Coefficient(waveform, k)) * sine;
        const long double above = twiceCos * sine - below;
        below = sine;
        sine = above;
    }
    return static_cast<double>(level * sum);
}

TEST(ToneMix, TabulatedWaveformsKeepWithinABillionthOfTheirPartialsSum)
{
    if (!kHaveWide) GTEST_SKIP() << "no 113-bit arithmetic on this machine";
    struct Case {
        double frequency;
        std::uint32_t rate;
    };
    // 1 Hz at 48 kHz has 23 999 partials; at 96 kHz, 47 999. These pitches
    // repeat within a period of samples (1000 Hz at 11025 Hz, within 441: an
    // odd one), worked out whole; a hair off them (1 + 2^-40 of them) they
    // never repeat, and come from the period's table.
    const Case cases[] = {{1.0, 48000}, {1.0, 96000}, {27.5, 48000}, {27.5, 44100}, {110.0, 48000},
                          {110.0, 8000}, {1000.0, 48000}, {1000.0, 11025}, {1.0 + 0x1p-40, 48000},
                          {27.5 * (1 + 0x1p-40), 44100}, {110.0 * (1 + 0x1p-40), 48000}};
    constexpr double level = 0.6;
    std::vector<double> out(B);
    for (const Waveform waveform : {Waveform::Sawtooth, Waveform::Square, Waveform::Triangle}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << Name(waveform) << " at " << c.frequency << " Hz, " << c.rate << " Hz");
            double squares = 0.0;
            for (const Partial& p : BandLimitedOrders(waveform, c.frequency, level, c.rate)) squares += p.amplitude * p.amplitude;
            const double rms = std::sqrt(squares / 2.0);
            const std::uint64_t samples = 60ULL * c.rate;
            ToneMix mix(c.rate, 1, samples);
            mix.Add(MixWaveform{waveform, c.frequency, level, {}});
            double worst = 0.0;
            for (std::uint64_t first : {std::uint64_t{0}, LastBlock(samples) - B}) {
                mix.Block(first, out.data());
                for (std::size_t i = 0; i < B; i += 61) {
                    worst = std::max(worst, std::fabs(out[i] - PartialSum(waveform, c.frequency, level, first + i, c.rate)));
                }
            }
            // Full scale is the sum's peak, never below its RMS.
            EXPECT_LE(worst, 1e-9 * rms);
            char figure[64];
            std::snprintf(figure, sizeof figure, "%s %g Hz at %u Hz", Name(waveform), c.frequency, c.rate);
            char ratio[32];
            std::snprintf(ratio, sizeof ratio, "%.2e", worst / rms);
            RecordProperty(figure, ratio);  // the largest difference against the RMS, for the record
        }
    }
}

TEST(RepeatingPeriod, ATonesSamplesRepeatWhereItsFrequencyIsAShortFractionOfTheRate)
{
    struct Case {
        double frequency;
        std::uint32_t rate;
        std::uint64_t period;
    };
    const Case cases[] = {
        {1.0, 48000, 48000},    {27.5, 48000, 19200},   {110.0, 48000, 4800}, {1000.0, 11025, 441},
        {440.25, 44100, 58800},  {0.001, 48000, 0},      // 48 million samples: too long
        {440.1, 48000, 0},       // 440.1 is no tenth in binary: it never repeats exactly
        {1.0 + 0x1p-40, 48000, 0}, {1.0, 48017, 0},  // a prime rate: of no radix the transform has
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RepeatingPeriod::PeriodOf(c.frequency, c.rate),
                  c.period)
            << c.frequency << " Hz at " << c.rate << " Hz";
    }
    // A shifted sawtooth's period against the shifted sum of its partials.
    const std::vector<Partial> harmonics = BandLimitedOrders(Waveform::Sawtooth, 110.0, 1.0, 48000);
    const RepeatingPeriod period(harmonics, 110.0, 48000, 4800, 0.3);
    ASSERT_EQ(period.Samples().size(), 4800u);
    for (std::size_t m = 0; m < 4800; m += 37) {
        long double sum = 0.0L;
        for (const Partial& h : harmonics) {
            const long double cycles = static_cast<long double>(h.order) * (110.0L * m / 48000.0L + 0.3L);
            sum += h.amplitude * std::sin(2.0L * 3.14159265358979323846264338327950288L * (cycles - std::floor(cycles)));
        }
        EXPECT_NEAR(period.Samples()[m], static_cast<double>(sum), 1e-12) << "sample " << m;
    }
}

TEST(ToneMix, AWaveformTooLowForItsRateIsRefusedBeforeAnyWork)
{
    // 0.001 Hz at 384 kHz would have 192 million partials: refused at once,
    // without making them.
    ToneMix mix(384000, 1, 384000);
    EXPECT_THROW(mix.Add(MixWaveform{Waveform::Sawtooth, 0.001, 1.0, {}}), std::length_error);
    // Below what a table holds, partials whose plans fit are sounded as sines.
    ToneMix sines(48000, 1, B);
    EXPECT_NO_THROW(sines.Add(MixWaveform{Waveform::Sawtooth, 0.3, 1.0, {}}));
    // A waveform of one partial is that sine, sample for sample.
    ToneMix square(48000, 1, B), sine(48000, 1, B);
    square.Add(MixWaveform{Waveform::Square, 8000.0, 0.5, {}});
    sine.Add(MixSine{8000.0, 0.5, {}});
    std::vector<double> a(B), b(B);
    square.Block(0, a.data());
    sine.Block(0, b.data());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), B * sizeof(double)), 0);
}

TEST(ToneMix, WaveformsReachTheirSeriesValueAQuarterPeriodIn)
{
    // At a quarter of the period sin(n pi / 2) is 1, 0, -1, 0 ...: the sawtooth
    // and the square give 1 - 1/3 + 1/5 ... = pi / 4, off by at most the first
    // term left out (1 / 201 with harmonics up to 199 of 120 Hz at 48 kHz);
    // the triangle's signs make every term count, pi² / 8 less a tail of
    // 1/201² + 1/203² ... between 1/402 and 1/402 + 1/201².
    const double pi = 3.14159265358979323846;
    struct Case {
        Waveform waveform;
        double expected, within;
    };
    const Case cases[] = {
        {Waveform::Sawtooth, pi / 4, 1.0 / 201},
        {Waveform::Square, pi / 4, 1.0 / 201},
        {Waveform::Triangle, pi * pi / 8 - 1.0 / 402 - 0.5 / (201.0 * 201.0), 0.5 / (201.0 * 201.0)},
    };
    std::vector<double> out(B);
    for (const Case& c : cases) {
        ToneMix mix(48000, 1, B);
        for (const MixSine& partial : BandLimitedPartials(c.waveform, 120.0, 1.0, 48000)) mix.Add(partial);
        mix.Block(0, out.data());
        EXPECT_NEAR(out[100], c.expected, c.within) << Name(c.waveform);  // 400 samples a period
    }
}

// The sweep's phase in cycles at sample n of samples, worked out here.
Wide SweepCycles(const MixSweep& sweep, std::uint64_t n, std::uint64_t samples, std::uint32_t rate)
{
    const Wide f1 = sweep.from, f2 = sweep.to, t = static_cast<Wide>(n) / rate, T = static_cast<Wide>(samples) / rate;
    if (sweep.law == MixSweep::Law::Linear || f1 == f2) return f1 * t + (f2 - f1) * t * t / (2 * T);
    const Wide L = WideLog(f2 / f1);
    return f1 * T / L * (WideExp(L * t / T) - 1);
}

TEST(ToneMix, SweepsFollowTheirClosedFormPhaseToTheEnd)
{
    if (!kHaveWide) GTEST_SKIP() << "no 113-bit arithmetic on this machine";
    if (LDBL_MANT_DIG < 64) GTEST_SKIP() << "the sweep's phase needs a long double of 64 bits";
    using Law = MixSweep::Law;
    struct Case {
        const char* what;
        MixSweep sweep;
        std::uint32_t rate;
    };
    const Case cases[] = {
        {"linear up", {20.0, 20000.0, Law::Linear, 0.9, {}}, 48000},
        {"logarithmic up", {20.0, 20000.0, Law::Logarithmic, 0.9, {}}, 48000},
        {"linear down", {18000.0, 50.0, Law::Linear, 0.5, {}}, 44100},
        {"logarithmic down", {23000.0, 30.0, Law::Logarithmic, 1.0, {}}, 48000},
        {"logarithmic with equal ends: a steady tone", {440.0, 440.0, Law::Logarithmic, 1.0, {}}, 48000},
        {"linear from 0 to half the rate", {0.0, 24000.0, Law::Linear, 1.0, {}}, 48000},
    };
    std::vector<double> out(B);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A minute and a part of a block, so the last block ends early.
        const std::uint64_t samples = 60ULL * c.rate + 1000;
        ToneMix mix(c.rate, 1, samples);
        mix.Add(c.sweep);
        // The error bound ToneMix.h states, in radians, and the last bits of the sine.
        const double top = std::max(c.sweep.from, c.sweep.to);
        const double k = c.sweep.law == Law::Linear ? 10.0 : 10.0 + 2.0 * std::fabs(std::log(c.sweep.to / c.sweep.from));
        const double tolerance = 2.0 * M_PI * k * 0x1p-64 * top * samples / c.rate + 4e-16;
        for (std::uint64_t first : {std::uint64_t{0}, samples / 2 / B * B, LastBlock(samples) - B, LastBlock(samples)}) {
            mix.Block(first, out.data());
            double worst = 0.0;
            for (std::size_t i = 0; i < B; ++i) {
                const std::uint64_t n = first + i;
                const double expected = n < samples ? c.sweep.level * SineOfCycles(SweepCycles(c.sweep, n, samples, c.rate)) : 0.0;
                if (n >= samples) {
                    EXPECT_EQ(out[i], 0.0) << "past the end, sample " << n;
                }
                worst = std::max(worst, std::fabs(out[i] - expected));
            }
            EXPECT_LE(worst, tolerance) << "block at " << first;
        }
    }
}

TEST(ToneMix, AShortSweepFollowsItsPhaseAsALongOneDoes)
{
    if (!kHaveWide) GTEST_SKIP() << "no 113-bit arithmetic on this machine";
    if (LDBL_MANT_DIG < 64) GTEST_SKIP() << "the sweep's phase needs a long double of 64 bits";
    // Ten octaves in 3000 samples: the phase is worked out afresh every few samples.
    for (const MixSweep& sweep : {MixSweep{20.0, 20000.0, MixSweep::Law::Logarithmic, 1.0, {}, 0.0},
                                  MixSweep{20000.0, 20.0, MixSweep::Law::Logarithmic, 1.0, {}, 0.25},
                                  MixSweep{20.0, 20000.0, MixSweep::Law::Linear, 1.0, {}, 0.5}}) {
        constexpr std::uint64_t samples = 3000;
        ToneMix mix(48000, 1, samples);
        mix.Add(sweep);
        std::vector<double> out(B);
        mix.Block(0, out.data());
        double worst = 0.0;
        for (std::size_t i = 0; i < samples; ++i) {
            const Wide cycles = SweepCycles(sweep, i, samples, 48000) + static_cast<Wide>(sweep.phase);
            worst = std::max(worst, std::fabs(out[i] - SineOfCycles(cycles)));
        }
        EXPECT_LE(worst, 2 * M_PI * 1e-13) << sweep.from << " to " << sweep.to;  // the phase within 1e-13 of a cycle
    }
}

// Sines, a waveform as its partials and one from its table, and a sweep, over two channels.
ToneMix SomeMix(std::uint64_t samples)
{
    ToneMix mix(48000, 2, samples);
    for (const MixSine& partial : BandLimitedPartials(Waveform::Sawtooth, 110.0, 0.5, 48000, PanGains(-0.4))) {
        mix.Add(partial);
    }
    mix.Add(MixSine{3000.0, 0.3, PanGains(-1.0)});
    mix.Add(MixSweep{50.0, 15000.0, MixSweep::Law::Logarithmic, 0.4, PanGains(0.6)});
    mix.Add(MixWaveform{Waveform::Triangle, 55.0, 0.3, PanGains(0.2)});
    return mix;
}

TEST(ToneMix, BlocksAreTheSameWhateverThreadComputesThemInWhateverOrder)
{
    constexpr std::size_t kBlocks = 21;
    const std::uint64_t samples = (kBlocks - 1) * B + 1000;
    std::vector<double> inOrder(kBlocks * B * 2);
    {
        const ToneMix mix = SomeMix(samples);
        for (std::size_t b = 0; b < kBlocks; ++b) mix.Block(b * B, inOrder.data() + b * B * 2);
    }
    // Three threads start on a fresh mix together (one of them makes its
    // plans), each taking every third block from the end backwards.
    std::vector<double> threaded(kBlocks * B * 2, -1.0);
    {
        const ToneMix mix = SomeMix(samples);
        constexpr std::size_t kThreads = 3;
        std::vector<std::thread> threads;
        for (std::size_t t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                for (std::size_t b = kBlocks - 1 - t; b < kBlocks; b -= kThreads) {
                    mix.Block(b * B, threaded.data() + b * B * 2);
                }
            });
        }
        for (std::thread& thread : threads) thread.join();
    }
    EXPECT_EQ(std::memcmp(inOrder.data(), threaded.data(), inOrder.size() * sizeof(double)), 0);

    // A sine added after the first block is heard in the next.
    ToneMix later = SomeMix(samples);
    std::vector<double> out(B * 2);
    later.Block(B, out.data());
    EXPECT_EQ(std::memcmp(out.data(), inOrder.data() + B * 2, out.size() * sizeof(double)), 0);
    later.Add(MixSine{5000.0, 0.1, {}});
    ToneMix withIt = SomeMix(samples);
    withIt.Add(MixSine{5000.0, 0.1, {}});
    std::vector<double> expected(B * 2);
    later.Block(B, out.data());
    withIt.Block(B, expected.data());
    EXPECT_EQ(std::memcmp(out.data(), expected.data(), out.size() * sizeof(double)), 0);
}

TEST(ToneMix, RefusesWhatItCannotSound)
{
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"no channel", [] { ToneMix(48000, 0, 100); }},
        {"more than 2^32 samples", [] { ToneMix(48000, 1, ToneMix::kMaxSamples + 1); }},
        {"gains for another channel count", [] { ToneMix(48000, 2, 100).Add(MixSine{440.0, 1.0, {1.0}}); }},
        {"a sine at half the rate", [] { ToneMix(48000, 1, 100).Add(MixSine{24000.0, 1.0, {}}); }},
        {"a sine at 0 Hz", [] { ToneMix(48000, 1, 100).Add(MixSine{0.0, 1.0, {}}); }},
        {"a sweep above half the rate",
         [] { ToneMix(48000, 1, 100).Add(MixSweep{100.0, 24001.0, MixSweep::Law::Linear, 1.0, {}}); }},
        {"a logarithmic sweep from 0 Hz",
         [] { ToneMix(48000, 1, 100).Add(MixSweep{0.0, 1000.0, MixSweep::Law::Logarithmic, 1.0, {}}); }},
        {"a waveform at 0 Hz", [] { BandLimitedPartials(Waveform::Square, 0.0, 1.0, 48000); }},
    };
    for (const auto& [what, make] : cases) EXPECT_THROW(make(), std::invalid_argument) << what;
    EXPECT_TRUE(BandLimitedPartials(Waveform::Sawtooth, 24000.0, 1.0, 48000).empty());
}

}  // namespace

namespace {

// The crest factor of the mix's first second (one channel).
double CrestOf(const ToneMix& mix)
{
    std::vector<double> out(B);
    double peak = 0.0, squares = 0.0;
    std::uint64_t count = 0;
    for (std::uint64_t first = 0; first < mix.Samples(); first += B) {
        mix.Block(first, out.data());
        for (std::size_t i = 0; i < B && first + i < mix.Samples(); ++i, ++count) {
            peak = std::max(peak, std::fabs(out[i]));
            squares += out[i] * out[i];
        }
    }
    return peak / std::sqrt(squares / static_cast<double>(count));
}

TEST(MultitonePhases, BringTheCrestFactorOfTwentyEqualHarmonicsDown)
{
    // 100 Hz and its harmonics to 2 kHz at 48 kHz, all at the same level.
    std::vector<PhasedTone> tones;
    for (int k = 20; k >= 1; --k) tones.push_back(PhasedTone{100.0 * k, 0.5});  // in any order
    struct Case {
        PhaseRule rule;
        const char* name;
        double lowest, highest;
    };
    const Case cases[] = {
        {PhaseRule::Zero, "zero", 4.68, 4.70},  // every sine from phase 0
        {PhaseRule::Schroeder, "schroeder", 1.0, 2.0},
        {PhaseRule::Newman, "newman", 1.0, 2.0},
        {PhaseRule::LowCrest, "low-crest", 1.0, 1.6},
    };
    for (const Case& c : cases) {
        const std::vector<double> phases = MultitonePhases(c.rule, tones, 48000, 48000);
        ASSERT_EQ(phases.size(), tones.size());
        ToneMix mix(48000, 1, 48000);
        for (std::size_t k = 0; k < tones.size(); ++k) {
            EXPECT_GE(phases[k], 0.0);
            EXPECT_LT(phases[k], 1.0);
            mix.Add(MixSine{tones[k].frequency, tones[k].level, {}, phases[k]});
        }
        const double crest = CrestOf(mix);
        EXPECT_GE(crest, c.lowest) << c.name;
        EXPECT_LE(crest, c.highest) << c.name;
        RecordProperty(std::string("crest factor, ") + c.name, std::to_string(crest));
        EXPECT_EQ(MultitonePhases(c.rule, tones, 48000, 48000), phases) << c.name << ": the same tones, the same phases";
    }
    // Schroeder's phases for equal levels, k = 1 … N in order of frequency:
    // cosines at -pi k (k - 1) / N, a quarter cycle on for sines.
    const std::vector<double> schroeder = MultitonePhases(PhaseRule::Schroeder, tones, 48000, 48000);
    for (int k = 1; k <= 20; ++k) {
        const double cycles = -k * (k - 1) / 40.0 + 0.25;
        EXPECT_NEAR(schroeder[20 - k], cycles - std::floor(cycles), 1e-12) << "harmonic " << k;
    }
}

TEST(ToneMix, APhasedSineStartsWhereItsPhaseSays)
{
    if (!kHaveWide) GTEST_SKIP() << "no 113-bit arithmetic on this machine";
    constexpr std::uint32_t rate = 48000;
    const std::uint64_t samples = 60ULL * rate;
    ToneMix mix(rate, 1, samples);
    mix.Add(MixSine{1234.5, 0.5, {}, 0.25});
    mix.Add(MixSine{440.0, 0.25, {}, 0.0});
    mix.Add(MixWaveform{Waveform::Triangle, 55.0, 0.25, {}, 0.5});  // half a period on: inverted
    std::vector<double> out(B);
    for (std::uint64_t first : {std::uint64_t{0}, LastBlock(samples) - B}) {
        mix.Block(first, out.data());
        double worst = 0.0;
        for (std::size_t i = 0; i < B; i += 7) {
            const std::uint64_t n = first + i;
            const Wide cycles = static_cast<Wide>(1234.5) * static_cast<Wide>(n) / rate + static_cast<Wide>(0.25);
            const double expected = 0.5 * SineOfCycles(cycles) + 0.25 * ExactSine(440.0, n, rate) -
                                    PartialSum(Waveform::Triangle, 55.0, 0.25, n, rate);
            worst = std::max(worst, std::fabs(out[i] - expected));
        }
        EXPECT_LE(worst, 1e-9) << "block at " << first;
    }
}

}  // namespace

namespace {

TEST(ToneMix, NoiseIsTheSameWhicheverBlocksWentBeforeAndOnEveryThread)
{
    // Pink and brown noise carry their filters from block to block within a
    // segment, and start each segment afresh: a block's samples are the same
    // computed after the one before it, alone, or on another thread.
    constexpr std::size_t kBlocks = 40;  // two and a half segments
    ToneMix mix(48000, 2, kBlocks * B - 100);
    mix.Add(MixNoise{NoiseColor::Pink, 0.3, {}, 5});
    mix.Add(MixNoise{NoiseColor::Brown, 0.3, PanGains(0.5), 5});
    mix.Add(MixNoise{NoiseColor::White, 0.1, {}, 5});
    mix.Add(MixNoise{NoiseColor::Pink, 0.2, {}, 5, 3, 100.0, 5000.0});  // its band's filters too
    mix.Add(MixSine{440.0, 0.2, {}});
    std::vector<double> inOrder(kBlocks * B * 2);
    std::vector<double> scratch(mix.ScratchValues());
    mix.PrepareScratch(scratch.data());
    for (std::size_t b = 0; b < kBlocks; ++b) mix.Block(b * B, inOrder.data() + b * B * 2, scratch.data());

    std::vector<double> alone(kBlocks * B * 2, -1.0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < 3; ++t) {
        threads.emplace_back([&, t] {
            for (std::size_t b = kBlocks - 1 - t; b < kBlocks; b -= 3) mix.Block(b * B, alone.data() + b * B * 2);
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(std::memcmp(inOrder.data(), alone.data(), inOrder.size() * sizeof(double)), 0);

    // Another seed is another sequence; the same seed, the same.
    ToneMix same(48000, 1, B), other(48000, 1, B);
    same.Add(MixNoise{NoiseColor::White, 1.0, {}, 5});
    other.Add(MixNoise{NoiseColor::White, 1.0, {}, 6});
    std::vector<double> a(B), b(B), c(B);
    same.Block(0, a.data());
    same.Block(0, b.data());
    other.Block(0, c.data());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST(ToneMix, WhiteNoiseIsGaussianOutToItsTails)
{
    // Four million values against the normal law: the share beyond 1 to 4.5
    // standard deviations (where the ziggurat's wedges and its tail beyond
    // 3.44 take over from its rectangles) within five of its own standard
    // errors, and the fourth moment 3.
    constexpr std::uint64_t kValues = std::uint64_t{1} << 22;
    ToneMix mix(48000, 1, kValues);
    mix.Add(MixNoise{NoiseColor::White, 1.0, {}, 3});
    std::vector<double> out(B), scratch(mix.ScratchValues());
    mix.PrepareScratch(scratch.data());
    const double limits[] = {1.0, 2.0, 3.0, 3.44, 4.0, 4.5};
    double beyond[std::size(limits)] = {};
    double squares = 0.0, fourth = 0.0;
    for (std::uint64_t first = 0; first < kValues; first += B) {
        mix.Block(first, out.data(), scratch.data());
        for (const double x : out) {
            squares += x * x;
            fourth += x * x * x * x;
            for (std::size_t k = 0; k < std::size(limits); ++k) beyond[k] += std::fabs(x) > limits[k] ? 1.0 : 0.0;
        }
    }
    const double n = static_cast<double>(kValues);
    EXPECT_NEAR(squares / n, 1.0, 5.0 * std::sqrt(2.0 / n));
    EXPECT_NEAR(fourth / n, 3.0, 5.0 * std::sqrt(96.0 / n));
    for (std::size_t k = 0; k < std::size(limits); ++k) {
        const double p = std::erfc(limits[k] / std::sqrt(2.0));
        EXPECT_NEAR(beyond[k] / n, p, 5.0 * std::sqrt(p * (1.0 - p) / n)) << "beyond " << limits[k];
    }
}

TEST(ToneMix, EveryNoiseHasUnitRmsAtItsLevel)
{
    // Over twenty seconds; pink and brown noise swing slowly, so their
    // stretch's RMS is looser around the level.
    struct Case {
        NoiseColor color;
        double within;
        double low = 0.0, high = 0.0;
    };
    for (const Case c : {Case{NoiseColor::White, 0.01}, Case{NoiseColor::Pink, 0.03}, Case{NoiseColor::Brown, 0.1},
                         Case{NoiseColor::White, 0.01, 200.0, 2000.0}, Case{NoiseColor::Pink, 0.03, 20.0, 20000.0},
                         Case{NoiseColor::Brown, 0.03, 1000.0}}) {
        ToneMix mix(48000, 1, 20 * 48000);
        mix.Add(MixNoise{c.color, 0.5, {}, 1, 0, c.low, c.high});
        std::vector<double> out(B), scratch(mix.ScratchValues());
        mix.PrepareScratch(scratch.data());
        double squares = 0.0;
        for (std::uint64_t first = 0; first < mix.Samples(); first += B) {
            mix.Block(first, out.data(), scratch.data());
            for (std::size_t i = 0; i < B && first + i < mix.Samples(); ++i) squares += out[i] * out[i];
        }
        EXPECT_NEAR(std::sqrt(squares / static_cast<double>(mix.Samples())) / 0.5, 1.0, c.within)
            << static_cast<int>(c.color) << ", band " << c.low << "-" << c.high;
    }
}

}  // namespace
