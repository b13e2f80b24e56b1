// The live sound against the file and against sines computed here: the
// file's own samples while nothing is edited, and no click, no gap and the
// file's level across every kind of edit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "LiveSynth.h"
#include "LiveTone.h"
#include "TestFiles.h"

namespace {

LiveTone ToneOf(std::uint32_t rate, std::uint16_t bits, double amp, std::vector<LiveRow> rows, double duration = 1.0)
{
    LiveTone tone;
    tone.rate = rate;
    tone.bits = bits;
    tone.amp = amp;
    tone.duration = duration;
    for (std::size_t k = 0; k < rows.size(); ++k) tone.rows[k] = rows[k];
    EXPECT_EQ(SumPeakOf(tone, tone.peak), 0);
    return tone;
}

// Rendered in pieces of an odd size, as a device's buffers cut across the kernel's blocks.
std::vector<int> Play(LiveSynth& synth, std::size_t frames)
{
    std::vector<std::int16_t> out(frames);
    for (std::size_t at = 0; at < frames; at += 997) synth.Render(out.data() + at, std::min<std::size_t>(997, frames - at));
    return {out.begin(), out.end()};
}

// The file's samples as the device gets them (16-bit).
std::vector<int> FileSamples(const LiveTone& tone)
{
    ScratchDir dir;
    SynSine set;
    EXPECT_EQ(SignalSetOf(tone, set), 0);
    const auto path = dir.Path("tone.wav");
    EXPECT_EQ(set.WritetoWAVEFile(path.c_str()), 0);
    std::vector<int> samples = SamplesOf(ReadBytes(path), tone.bits);
    if (tone.bits == 8) {
        for (int& v : samples) v = (v - 128) * 256;
    }
    return samples;
}

int LargestStep(const std::vector<int>& samples, std::size_t from = 0, std::size_t to = SIZE_MAX)
{
    int largest = 0;
    to = std::min(to, samples.size());
    for (std::size_t i = from + 1; i < to; ++i) largest = std::max(largest, std::abs(samples[i] - samples[i - 1]));
    return largest;
}

int LongestZeroRun(const std::vector<int>& samples)
{
    int longest = 0, run = 0;
    for (int v : samples) {
        run = v == 0 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

double Rms(const std::vector<int>& samples, std::size_t from, std::size_t to)
{
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(samples[i]) * samples[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

std::vector<int> Join(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// What a step may exceed the signals' own by: a 10 ms ramp from one full-scale
// sound to another moves at most two full scales over its length.
constexpr int kRampAllowance = 2 * 32768 / 480 + 2;

TEST(LiveSynth, UneditedSoundIsTheFilesOwn)
{
    struct Case {
        const char* what;
        LiveTone tone;
    };
    const Case cases[] = {
        {"three tones, 16 bits", ToneOf(48000, 16, 0.8, {{440.0, 1.0}, {1234.5, 0.7}, {}, {3001.3, 0.3}})},
        {"two tones, 8 bits", ToneOf(8000, 8, 1.0, {{261.6, 1.0}, {523.3, 0.5}})},
        {"twenty tones", ToneOf(44100, 16, 0.5, [] {
             std::vector<LiveRow> rows;
             for (int k = 1; k <= 20; ++k) rows.push_back({110.0 * k, 1.0 / k});
             return rows;
         }())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LiveSynth synth(c.tone.rate);
        synth.Apply(c.tone);
        const std::vector<int> file = FileSamples(c.tone);
        EXPECT_EQ(Play(synth, file.size()), file);
        EXPECT_FALSE(synth.Silent());
    }
}

TEST(LiveSynth, FrequencyChangeKeepsItsPhase)
{
    const LiveTone a = ToneOf(48000, 16, 1.0, {{440.0, 1.0}});
    LiveTone b = ToneOf(48000, 16, 1.0, {{550.0, 1.0}});
    b.serial = 7;
    LiveSynth synth(48000);
    synth.Apply(a);
    const std::size_t m = 10000;
    const std::vector<int> before = Play(synth, m);
    synth.Apply(b);
    EXPECT_EQ(synth.AppliedSerial(), 7u);
    EXPECT_EQ(synth.AppliedAtFrame(), m);
    const std::vector<int> live = Join(before, Play(synth, 20000));

    const std::vector<int> file = FileSamples(a);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), file.begin())) << "the file's samples until the edit";
    EXPECT_LE(LargestStep(live), LargestStep(FileSamples(b))) << "no step beyond the 550 Hz tone's own";
    // From the edit on: 550 Hz, starting at the phase 440 Hz had reached, at the 550 Hz file's level.
    const long double phase = std::fmod(440.0L * m / 48000.0L, 1.0L);
    const long double scale = 32767.0L / b.peak;
    int worst = 0;
    for (std::size_t n = m; n < live.size(); ++n) {
        const long double x = scale * std::sin(2.0L * 3.14159265358979323846L * (phase + 550.0L * (n - m) / 48000.0L));
        worst = std::max(worst, std::abs(live[n] - static_cast<int>(x)));
    }
    EXPECT_LE(worst, 1) << "one step at most from 550 Hz with its phase going on";
}

TEST(LiveSynth, LevelsMoveAlongRampsToTheFilesLevel)
{
    struct Case {
        const char* what;
        LiveTone from, to;
    };
    const Case cases[] = {
        {"a row muted", ToneOf(48000, 16, 1.0, {{440.0, 1.0}, {660.0, 1.0}}), ToneOf(48000, 16, 1.0, {{440.0, 1.0}, {660.0, 0.0}})},
        {"a row unmuted", ToneOf(48000, 16, 1.0, {{440.0, 1.0}, {660.0, 0.0}}), ToneOf(48000, 16, 1.0, {{440.0, 1.0}, {660.0, 1.0}})},
        {"a ratio", ToneOf(48000, 16, 1.0, {{440.0, 1.0}, {660.0, 1.0}}), ToneOf(48000, 16, 1.0, {{440.0, 1.0}, {660.0, 0.25}})},
        {"the overall amplitude", ToneOf(48000, 16, 1.0, {{440.0, 1.0}}), ToneOf(48000, 16, 0.3, {{440.0, 1.0}})},
        {"the depth", ToneOf(48000, 16, 1.0, {{440.0, 1.0}, {660.0, 0.5}}), ToneOf(48000, 8, 1.0, {{440.0, 1.0}, {660.0, 0.5}})},
        // A new start phase: the old one fades out as the new one fades in.
        {"a start phase", ToneOf(48000, 16, 1.0, {{440.0, 1.0}, {660.0, 1.0}}),
         ToneOf(48000, 16, 1.0, {{440.0, 1.0}, {660.0, 1.0, 0.375}})},
        {"the start phases undone", ToneOf(48000, 16, 1.0, {{440.0, 1.0, 0.25}, {660.0, 1.0, 0.5}}),
         ToneOf(48000, 16, 1.0, {{440.0, 1.0}, {660.0, 1.0}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LiveSynth synth(48000);
        synth.Apply(c.from);
        const std::size_t m = 12345;
        std::vector<int> live = Play(synth, m);
        synth.Apply(c.to);
        live = Join(live, Play(synth, 48000 - m));
        const std::vector<int> before = FileSamples(c.from), after = FileSamples(c.to);
        EXPECT_LE(LargestStep(live), std::max(LargestStep(before), LargestStep(after)) + kRampAllowance);
        EXPECT_LE(LongestZeroRun(live), 2);
        // Once the ramp is over, the tones that kept their frequencies are the file's, sample for sample.
        const std::size_t settled = m + 480;
        EXPECT_TRUE(std::equal(live.begin() + settled, live.end(), after.begin() + settled));
    }
}

TEST(LiveSynth, RateChangesSoundAsTheFileAtThatRate)
{
    // Heard on a 48 kHz device: the rate changes, and the sound goes on at the level of the file at the new rate.
    struct Step {
        std::uint32_t rate;
        std::uint16_t bits;
    };
    const Step steps[] = {{48000, 16}, {22050, 16}, {8000, 8}, {44100, 16}, {48000, 16}};
    LiveSynth synth(48000);
    std::vector<int> live;
    std::vector<std::size_t> starts;
    std::vector<double> fileRms;
    int ownStep = 0;
    for (const Step& step : steps) {
        const LiveTone tone = ToneOf(step.rate, step.bits, 0.9, {{440.0, 1.0}, {1000.0, 0.5}});
        const std::vector<int> file = FileSamples(tone);
        fileRms.push_back(Rms(file, 0, file.size()));
        // The file's largest step at its rate, as it would step at 48 kHz.
        ownStep = std::max(ownStep, static_cast<int>(LargestStep(file) * step.rate / 48000.0) + 1);
        synth.Apply(tone);
        starts.push_back(live.size());
        live = Join(live, Play(synth, 24000));
    }
    EXPECT_LE(LargestStep(live), ownStep + kRampAllowance);
    EXPECT_LE(LongestZeroRun(live), 2);
    for (std::size_t i = 0; i < starts.size(); ++i) {
        SCOPED_TRACE(steps[i].rate);
        // The level of whole periods of both tones (25 ms), after the ramp.
        const std::size_t from = starts[i] + 2400;
        EXPECT_NEAR(Rms(live, from, from + 12000) / fileRms[i], 1.0, 0.01);
    }
}

TEST(LiveSynth, RowsAboveTheNewHalfRateFadeOut)
{
    LiveSynth synth(48000);
    synth.Apply(ToneOf(48000, 16, 1.0, {{440.0, 1.0}, {5000.0, 1.0}}));
    std::vector<int> live = Play(synth, 4800);
    const LiveTone low = ToneOf(8000, 16, 1.0, {{440.0, 1.0}, {5000.0, 1.0}});
    synth.Apply(low);
    live = Join(live, Play(synth, 24000));
    EXPECT_LE(LargestStep(live), LargestStep(FileSamples(ToneOf(48000, 16, 1.0, {{440.0, 1.0}, {5000.0, 1.0}}))));
    // What is left is 440 Hz alone, at the level of the 8 kHz file (which has only it).
    const std::vector<int> file = FileSamples(low);
    EXPECT_NEAR(Rms(live, 4800 + 4800, live.size()) / Rms(file, 0, file.size()), 1.0, 0.01);
}

TEST(LiveSynth, SilenceIsSilent)
{
    LiveSynth synth(48000);
    EXPECT_TRUE(synth.Silent());
    EXPECT_EQ(LongestZeroRun(Play(synth, 1000)), 1000) << "nothing before a tone";
    synth.Apply(ToneOf(48000, 16, 1.0, {{440.0, 1.0}}));
    Play(synth, 1000);
    EXPECT_FALSE(synth.Silent());
    synth.Apply(ToneOf(48000, 16, 1.0, {{440.0, 0.0}}));
    Play(synth, 1000);
    EXPECT_TRUE(synth.Silent()) << "faded out";
    EXPECT_EQ(LongestZeroRun(Play(synth, 1000)), 1000);
}

}  // namespace
