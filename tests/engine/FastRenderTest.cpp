// The fast renderer (vector kernels on several threads, block writes) against
// the straightforward reference: the header equal byte for byte, every sample
// within one step, and differences rare.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "SignalSets.h"
#include "ReferenceRender.h"
#include "SineKernels.h"
#include "SynSine.h"
#include "TestFiles.h"

namespace {

// One sound to render: fs in Hz, duration in seconds, and what as the label in failure traces.
// Each signal gives a frequency, a ratio and, optionally, true to mute it.
struct Sound {
    const char* what;
    std::uint32_t fs;
    std::uint16_t bits;
    double duration;
    double amp;
    std::vector<Signal> signals;
};

// Counts from 1, so the fundamental itself comes first with ratio 1. Harmonics(220.0, 20) ends at
// 4400 Hz with ratio 0.05.
std::vector<Signal> Harmonics(double fundamental, int count)
{
    std::vector<Signal> signals;
    for (int k = 1; k <= count; ++k) signals.push_back({fundamental * k, 1.0 / k});
    return signals;
}

const Sound kSounds[] = {
    {"20 harmonics, 16 bit, several chunks", 48000, 16, 1.5, 0.8, Harmonics(220.0, 20)},
    {"20 harmonics, 8 bit", 44100, 8, 0.7, 1.0, Harmonics(110.0, 20)},
    {"muted signals among sounding ones", 22050, 16, 0.4, 0.5,
     {{440.0, 1.0}, {9000.0, 1.0, true}, {660.0, 0.3}, {1e-301, 1e-301, true}, {5000.0, 0.1}}},
    {"every signal muted", 8000, 16, 0.1, 1.0, {{440.0, 1.0, true}}},
    {"shorter than one kernel block", 8000, 16, 0.05, 1.0, {{1000.0, 1.0}, {1234.5, 0.5}}},
    {"shorter than one chunk, odd 8-bit N", 11025, 8, 0.9071, 0.8, {{523.251, 1.0}, {659.255, 0.7}}},
    {"N = 0", 8000, 16, 0.0001, 1.0, {{440.0, 1.0}}},
    {"ratio below the silence threshold", 16000, 8, 0.2, 1.0, {{440.0, 1e-301}}},
    // Short versions of the hard cases; each spans several seedings of the recurrence.
    {"near half the sampling rate", 48000, 16, 0.5, 0.8, {{23999.9, 1.0}, {23999.99, 0.5}}},
    {"0.01 Hz under a tone, 8 bit", 48000, 8, 0.5, 0.8, {{0.01, 1.0}, {1000.0, 0.2}}},
    {"irregular frequencies and ratios", 44100, 16, 0.4, 0.7,
     {{37.3, 0.9}, {1234.56, 0.11}, {7777.7, 0.5}, {15000.01, 0.3}, {21999.9, 0.05}, {333.3, 1.0}}},
    {"ratios from 1 down to 1e-301, muted rows", 22050, 16, 0.4, 1.0,
     {{100.0, 1.0}, {200.3, 1e-16}, {300.6, 1e-100, true}, {400.9, 1e-200}, {501.2, 1e-301}, {601.5, 0.5, true}}},
};

// googletest builds a new fixture for each test, so the tests do not share a directory. Within a
// test the same file names are used again for each render.
class FastRender : public testing::Test {
protected:
    ScratchDir dir;
};

TEST_F(FastRender, EveryKernelAndThreadCountAgreesWithTheReference)
{
    // Both totals run over every sound, kernel and thread count, so the limit at the end applies
    // to the pooled fraction, not to each render.
    std::size_t samplesCompared = 0;
    std::size_t samplesDiffering = 0;
    for (const Sound& sound : kSounds) {
        SynSine set;
        Fill(set, sound.fs, sound.bits, sound.duration, sound.amp, sound.signals);
        const auto referencePath = dir.Path("reference.wav");
        // Rendered once per sound; every kernel and thread count below is held against this one
        // file.
        ASSERT_EQ(RenderReference(set, referencePath.c_str()), 0);
        const auto reference = ReadBytes(referencePath);
        const auto referenceSamples = SamplesOf(reference, sound.bits);

        for (ComparedKernel kernel : kAllComparedKernels) {
            // A kernel this machine cannot run is refused with -1, which would fail the ASSERT on
            // the render's result.
            if (!ComparedKernelSupported(kernel)) continue;
            for (unsigned threads : {1u, 2u, 3u}) {
                SCOPED_TRACE(testing::Message() << sound.what << ", " << ComparedKernelName(kernel) << ", " << threads
                                                << " threads");
                const auto path = dir.Path("fast.wav");
                ASSERT_EQ(RenderWith(set, path.c_str(), kernel, threads), 0);
                const auto fast = ReadBytes(path);
                // Equal sizes are needed before the loop below, which uses one index for both
                // sample lists.
                ASSERT_EQ(fast.size(), reference.size());
                EXPECT_TRUE(std::equal(fast.begin(), fast.begin() + 44, reference.begin())) << "header";
                const auto samples = SamplesOf(fast, sound.bits);
                for (std::size_t n = 0; n < samples.size(); ++n) {
                    // An ASSERT, so the first sample more than one step off ends the test instead
                    // of reporting thousands. A difference of exactly one step passes here and is
                    // counted on the next line.
                    ASSERT_LE(std::abs(samples[n] - referenceSamples[n]), 1) << "sample " << n;
                    if (samples[n] != referenceSamples[n]) ++samplesDiffering;
                }
                samplesCompared += samples.size();
            }
        }
    }
    // Guards the division: with nothing compared, the fraction would be 0 / 0.
    ASSERT_GT(samplesCompared, 0u);
    const double fraction = static_cast<double>(samplesDiffering) / static_cast<double>(samplesCompared);
    RecordProperty("differing_fraction", std::to_string(fraction));
    // The limit is strict: of 100,000 samples at most 99 may differ, and those by one step.
    EXPECT_LT(fraction, 0.001) << samplesDiffering << " of " << samplesCompared << " samples differ";
}

TEST_F(FastRender, TheDefaultRenderIsTheWidestKernels)
{
    // Kernels may differ in the last bit of a sine, so the bytes tell which ran.
    SynSine set;
    ASSERT_EQ(set.AllocSynSine(48000, 16, 0.5, 20, true), 0);
    for (std::uint16_t k = 0; k < 20; ++k) {
        // The added 0.37 * k moves the rows off exact multiples of 220: the last one, k = 19, is
        // at 4400 + 7.03 = 4407.03 Hz.
        set.SetFrequency(k, 220.0 * (k + 1) + 0.37 * k);
        set.SetAmplitude(k, 1.0 / (k + 1));
    }
    const auto byDefault = dir.Path("default.wav");
    ASSERT_EQ(set.WritetoWAVEFile(byDefault.c_str()), 0);
    // Ordered from widest to narrowest, and the break below stops after the first supported
    // kernel, so only that one is compared. Reordering the list would change what the test claims.
    for (ComparedKernel widest : {ComparedKernel::Avx512, ComparedKernel::Avx2, ComparedKernel::Sse2, ComparedKernel::Scalar}) {
        if (!ComparedKernelSupported(widest)) continue;
        const auto explicitly = dir.Path("widest.wav");
        ASSERT_EQ(RenderWith(set, explicitly.c_str(), widest, 2), 0);
        // Whole files must match, without the one-step tolerance of the test above. The explicit
        // render uses two threads whatever the default uses, so the bytes must not depend on the
        // thread count.
        EXPECT_EQ(ReadBytes(byDefault), ReadBytes(explicitly)) << ComparedKernelName(widest);
        break;
    }
}

}  // namespace
