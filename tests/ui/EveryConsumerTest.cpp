// One sound through every part of the program that renders it: the window's
// save, its preview, the tone view's samples, the peak that live playback
// normalizes by, live playback before any edit, and kalvo-render given the
// same values. Each must give the saved file's samples, exactly.
#include <QProcess>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "LiveSynth.h"
#include "LiveTone.h"
#include "PlaybackFixture.h"
#include "TonePicture.h"

namespace {

constexpr int kHz = 0, kKHz = 1;
constexpr int kRatio = 0, kPercent = 1, kDecibel = 2;

class EveryConsumer : public PlaybackTest {
protected:
    void Row(int row, const QString& frequency, int frequencyUnit, const QString& amplitude, int amplitudeUnit)
    {
        Pick(form->SigRow[row].FreqUnit, frequencyUnit);
        Pick(form->SigRow[row].AmpUnit, amplitudeUnit);
        EnterRow(row, frequency, amplitude);
    }

    /// The same sound through every consumer; with lowCrest the rows start
    /// at the phases of the 合成 menu's 低クレストファクタ.
    void CheckEveryConsumer(bool lowCrest);
};

void EveryConsumer::CheckEveryConsumer(bool lowCrest)
{
    Pick(form->ComboBox_fSamp, form->ComboBox_fSamp->findText("48000"));
    Pick(form->ComboBox_nBit, form->ComboBox_nBit->findText("16"));
    TypeInto(form->Edit_LDisp, "0.5");
    Pick(form->ComboBox_Amp_Unit, kPercent);
    TypeInto(form->Edit_Amp, "80");
    Row(1, "440", kHz, "1", kRatio);
    Row(2, "1.2345", kKHz, "50", kPercent);
    Row(3, "3001.3", kHz, "-10", kDecibel);
    Row(4, "2000", kHz, "1", kRatio);
    form->SigRow[4].Mute->setChecked(true);
    // kalvo-render's tones, a row's phase in degrees after its level.
    QStringList tones = {"440", "1.2345kHz:50%", "3001.3:-10dB"};
    if (lowCrest) {
        form->Document.SetPhases(RowPhases::LowCrest);
        for (int k = 0; k < 3; ++k) {
            const double degrees = form->Document.Row(k).phase;
            EXPECT_NE(degrees, 0.0) << "row " << k + 1;
            tones[k] += "~" + QString::number(degrees, 'g', 17);
        }
        EXPECT_EQ(form->Document.Row(3).phase, 0.0) << "a muted row keeps phase 0";
    }

    const auto savedPath = dir.Path("saved.wav");
    dialogAnswer = QString::fromStdString(savedPath.string());
    Click(form->Button_SavetoFile);
    ASSERT_TRUE(shown.empty()) << shown.front().second.toStdString();
    const std::vector<std::uint8_t> saved = ReadBytes(savedPath);
    ASSERT_EQ(saved.size(), 44u + 24000u * 2u);
    const std::vector<int> samples = SamplesOf(saved, 16);

    // The preview the player plays.
    Press(MediaPlayer::btPlay);
    ASSERT_EQ(TempFiles().size(), 1u);
    EXPECT_TRUE(ReadBytes(work.Path(TempFiles()[0])) == saved) << "the preview";

    // kalvo-render, given the same values as a user would type them.
    const auto commandPath = dir.Path("command.wav");
    QProcess command;
    command.start(KALVO_RENDER, QStringList{"-r", "48000", "-b", "16", "-d", "0.5", "-a", "80%"} + tones +
                                    QStringList{"-q", "-o", QString::fromStdString(commandPath.string())});
    ASSERT_TRUE(command.waitForFinished(60000));
    ASSERT_EQ(command.exitCode(), 0) << command.readAllStandardError().toStdString();
    EXPECT_TRUE(ReadBytes(commandPath) == saved) << "kalvo-render";

    // The tone view's samples.
    const ToneSnapshot snapshot = form->Snapshot();
    const WaveSamples wave = WaveformOf(snapshot);
    ASSERT_TRUE(wave.wholePeak);
    ASSERT_FALSE(wave.samples.empty());
    ASSERT_LE(wave.samples.size(), samples.size());
    EXPECT_TRUE(std::equal(wave.samples.begin(), wave.samples.end(), samples.begin())) << "the tone view";

    // The peak live playback normalizes by is the save's.
    LiveTone tone = LiveToneOf(snapshot);
    ASSERT_EQ(SumPeakOf(tone, tone.peak), 0);
    double savedPeak = 0.0;
    ASSERT_EQ(form->Sine.SumPeak(savedPeak), 0);
    EXPECT_EQ(tone.peak, savedPeak) << "the peak";

    // Live playback before an edit, in a device's odd-sized buffers.
    LiveSynth synth(tone.rate);
    synth.Apply(tone);
    std::vector<std::int16_t> live(samples.size());
    for (std::size_t at = 0; at < live.size(); at += 997) {
        synth.Render(live.data() + at, std::min<std::size_t>(997, live.size() - at));
    }
    EXPECT_TRUE(std::equal(live.begin(), live.end(), samples.begin())) << "live playback";
}

TEST_F(EveryConsumer, GivesTheSavedSamples) { CheckEveryConsumer(false); }

TEST_F(EveryConsumer, GivesTheSavedSamplesOfRowsStartedForALowCrestFactor) { CheckEveryConsumer(true); }

}  // namespace
