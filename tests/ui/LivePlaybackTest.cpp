// Live playback from the real window, with SDL's disk audio driver standing in
// for the sound card: what the device was handed is the file's sound until an
// edit, and the edited sound from the sample at which the audio thread took
// it over.
#include <QAction>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "LivePlayer.h"
#include "LiveTone.h"
#include "PlaybackFixture.h"

namespace {

class LivePlaybackTest : public PlaybackTest {
protected:
    /// Waits until the window has handed over its serial-th tone and the
    /// audio thread has taken it at its peak's level; the frames at which it
    /// was first heard and at which it was at that level.
    std::pair<std::uint64_t, std::uint64_t> WaitUntilTaken(std::uint64_t serial)
    {
        const bool taken = QTest::qWaitFor(
            [&] { return form->Live() != nullptr && form->Live()->SettledSerial() >= serial; }, 10000);
        EXPECT_TRUE(taken) << "tone " << serial << " taken by the audio thread";
        return {form->Live()->AppliedAtFrame(), form->Live()->SettledAtFrame()};
    }
    /// The device's samples so far, once it has been handed at least frames.
    std::vector<int> Received(std::uint64_t frames)
    {
        const auto path = dir.Path("received.raw");
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return std::filesystem::exists(path) && std::filesystem::file_size(path) >= 2 * frames; }, 10000));
        const std::vector<std::uint8_t> bytes = ReadBytes(path);
        std::vector<int> samples(bytes.size() / 2);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            std::int16_t v = 0;
            std::memcpy(&v, bytes.data() + 2 * i, 2);
            samples[i] = v;
        }
        return samples;
    }
    LiveTone ToneOf(double frequency) const
    {
        LiveTone tone;
        tone.rate = form->Sine.GetfSamp();
        tone.bits = form->Sine.GetnBit();
        tone.duration = form->Sine.GetDuration();
        tone.amp = form->AmpRow[0].ShownValue();
        tone.rows[0] = {frequency, 1.0};
        EXPECT_EQ(SumPeakOf(tone, tone.peak), 0);
        return tone;
    }
};

TEST_F(LivePlaybackTest, EditsAreHeardFromTheSampleTheyAreTakenAt)
{
    Pick(form->ComboBox_fSamp, form->ComboBox_fSamp->findText("48000"));
    EnterRow(1, "440", "1");
    form->Action_Live->trigger();
    EXPECT_TRUE(form->Action_Live->isChecked());
    EXPECT_TRUE(form->LivePlaying());
    const auto [first, firstSettled] = WaitUntilTaken(1);
    EXPECT_EQ(firstSettled, first) << "the sound starts at the file's level";

    TypeInto(form->SigRow[1].FreqEdit, "550");
    const auto [edit, settled] = WaitUntilTaken(2);
    EXPECT_EQ(form->LiveSerial(), 2u) << "one tone for the edit";
    const LiveTone before = ToneOf(440.0), after = ToneOf(550.0);
    // Enough for the sound after the edit, with a few buffers of silence before it.
    const std::vector<int> heard = Received(settled + 4800 + 4096);

    ScratchDir files;
    SynSine set;
    ASSERT_EQ(SignalSetOf(before, set), 0);
    const auto path = files.Path("440.wav");
    ASSERT_EQ(set.WritetoWAVEFile(path.c_str()), 0);
    const std::vector<int> file = SamplesOf(ReadBytes(path), 16);
    // The device's thread may hand over a buffer of silence before its first
    // call for sound: the sound is found by its samples after the first (a
    // sine from phase 0 begins at 0, like silence).
    const auto found = std::search(heard.begin(), heard.end(), file.begin() + 1, file.begin() + 201);
    ASSERT_NE(found, heard.end()) << "the file's beginning was handed to the device";
    const auto start = static_cast<std::uint64_t>(found - heard.begin()) - 1;
    EXPECT_TRUE(std::all_of(heard.begin(), heard.begin() + start, [](int v) { return v == 0; }));
    // The 440 Hz file's own samples up to the edit.
    const std::uint64_t m = edit - first;
    ASSERT_GT(m, 0u);
    ASSERT_GE(heard.size(), start + settled - first + 4800);
    EXPECT_TRUE(std::equal(heard.begin() + start, heard.begin() + start + m, file.begin()));
    // Then 550 Hz going on from the phase 440 Hz had reached, at the 550 Hz
    // file's level once the level's ramp is over (on a loaded machine the
    // peak may come after the edit was first heard).
    const long double phase = std::fmod(440.0L * m / before.rate, 1.0L);
    const long double scale = 32767.0L * after.amp / after.peak;
    int worst = 0;
    for (std::uint64_t n = settled - first + 480; n < settled - first + 4800; ++n) {
        const long double x = scale * std::sin(2.0L * 3.14159265358979323846L * (phase + 550.0L * (n - m) / after.rate));
        worst = std::max(worst, std::abs(heard[start + n] - static_cast<int>(x)));
    }
    EXPECT_LE(worst, 1);

    // A list follows too: the depth.
    Pick(form->ComboBox_nBit, form->ComboBox_nBit->findText("8"));
    WaitUntilTaken(3);
    EXPECT_EQ(form->LiveSerial(), 3u);

    form->Action_Live->trigger();
    EXPECT_FALSE(form->Action_Live->isChecked());
    EXPECT_FALSE(form->LivePlaying());
    EXPECT_TRUE(shown.empty());
}

TEST_F(LivePlaybackTest, NothingIsHandedOverWhileNothingChanges)
{
    EnterRow(1, "440", "1");
    form->Action_Live->trigger();
    WaitUntilTaken(1);
    Click(form->SigRow[1].AmpUnity);  // the ratio is 1 already: the same sound
    TypeInto(form->SigRow[1].FreqEdit, "440");
    // Notices come in order: once this edit is taken, the ones before have been dealt with.
    TypeInto(form->SigRow[1].FreqEdit, "441");
    WaitUntilTaken(2);
    EXPECT_EQ(form->LiveSerial(), 2u) << "only the edit that changed the sound was handed over";
    form->close();
    EXPECT_FALSE(form->LivePlaying()) << "closing the window ends the live sound";
}

}  // namespace
