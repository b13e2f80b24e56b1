// The harmonic presets: which rows get which harmonic and level, as each row
// shows it in its own units, where half the sampling rate cuts the series, and
// what the renderer makes of them: the sums of a sawtooth, a square and (its
// partials 3, 7, 11, … started half a cycle on) a triangle have those shapes.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "TestFiles.h"
#include "WindowFixture.h"

namespace {

using Preset = TForm1::HarmonicPreset;

// The partials of each waveform, from its Fourier series.
int Step(Preset preset) { return preset == Preset::Sawtooth ? 1 : 2; }
int Power(Preset preset) { return preset == Preset::Triangle ? 2 : 1; }

class HarmonicPresetTest : public WindowTest {
protected:
    /// Rows 2 to 20 hold something the preset must replace or leave: a
    /// frequency, a level, a mix of units and of mute boxes.
    void FillOtherRows()
    {
        for (int row = 2; row <= kSignalRows; ++row) {
            form->SigRow[row].FreqUnit->setCurrentIndex(row == 4 ? TFrequency::kUnitKHz : TFrequency::kUnitHz);
            form->SigRow[row].AmpUnit->setCurrentIndex(row % 3);  // dB, ratio, %, dB, …
            form->FreqRow[row].SetValue(7.0);
            form->AmpRow[row].SetValue(0.7);
            form->SigRow[row].Mute->setChecked(row % 5 == 0);
        }
    }

    struct RowState {
        QString frequency, frequencyUnit, amplitude, amplitudeUnit;
        bool muted;
        bool operator==(const RowState&) const = default;
    };
    RowState StateOf(int row) const
    {
        const SignalRowControls& r = form->SigRow[row];
        return {r.FreqEdit->text(), r.FreqUnit->currentText(), r.AmpEdit->text(), r.AmpUnit->currentText(),
                r.Mute->isChecked()};
    }
    std::vector<RowState> AllRows() const
    {
        std::vector<RowState> rows;
        for (int row = 1; row <= kSignalRows; ++row) rows.push_back(StateOf(row));
        return rows;
    }

    /// One period of the sound the window saves: 441 Hz at 44100 Hz is 100
    /// samples exactly, so every period of the file is the same.
    std::vector<int> RenderedPeriod(Preset preset)
    {
        Pick(form->ComboBox_fSamp, form->ComboBox_fSamp->findText("44100"));
        EnterRow(1, "441", "1");
        form->FillHarmonicPreset(preset);
        form->CollectSettings();
        const auto path = dir.Path("preset.wav");
        EXPECT_EQ(form->Sine.WritetoWAVEFile(path.c_str()), 0);
        std::vector<int> samples = SamplesOf(ReadBytes(path), 16);
        samples.resize(kPeriod);
        return samples;
    }
    static constexpr int kPeriod = 100;
    static constexpr double kFullScale = 32767.0;
    static constexpr double kOverallAmplitude = 0.8;  // the window's default

    ScratchDir dir;
};

TEST_F(HarmonicPresetTest, RowsGetTheHarmonicsBelowHalfTheRateWithTheirLevels)
{
    struct Shown {
        int row;
        const char* frequency;
        const char* amplitude;  // in the row's unit: row % 3 gives dB, ratio, %
    };
    struct Case {
        const char* what;
        Preset preset;
        const char* rate;
        const char* fundamental;
        const char* level;  // typed into row 1, in levelUnit
        int levelUnit;
        const char* levelShown;  // row 1's amplitude afterwards
        int lastFilledRow;
        std::vector<Shown> shown;  // worked out by hand: level / n or level / n²
    };
    const Case cases[] = {
        {"sawtooth, cut at 5 kHz", Preset::Sawtooth, "11025", "1000", "0.5", TAmplitude::kUnitRatio, "0.5000000", 5,
         {{2, "2000.000", "-12.041"}, {3, "3000.000", "0.1666667"}, {4, "4.000000", "12.50000"},
          {5, "5000.000", "-20.000"}}},
        {"square, row 1 in percent", Preset::Square, "11025", "1000", "80", TAmplitude::kUnitPercent, "80.00000", 3,
         {{2, "3000.000", "-11.481"}, {3, "5000.000", "0.1600000"}}},
        {"triangle, row 1 in decibels", Preset::Triangle, "8000", "440", "-6", TAmplitude::kUnitDecibel, "-6.000", 5,
         {{2, "1320.000", "-25.085"}, {3, "2200.000", "0.0200475"}, {4, "3.080000", "1.02283"},
          {5, "3960.000", "-44.170"}}},
        {"square, every row fits", Preset::Square, "48000", "100", "1", TAmplitude::kUnitRatio, "1.0000000", 20,
         {{12, "2300.000", "0.0434783"}, {20, "3900.000", "-31.821"}}},
        {"sawtooth, the second harmonic at half the rate", Preset::Sawtooth, "11025", "2756.25", "1",
         TAmplitude::kUnitRatio, "1.0000000", 1, {}},
        {"triangle, the third harmonic past half the rate", Preset::Triangle, "11025", "2000", "1",
         TAmplitude::kUnitRatio, "1.0000000", 1, {}},
        {"sawtooth, row 1 without a level gets 1", Preset::Sawtooth, "11025", "1000", "", TAmplitude::kUnitRatio,
         "1.0000000", 5, {{3, "3000.000", "0.3333333"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pick(form->ComboBox_fSamp, form->ComboBox_fSamp->findText(c.rate));
        FillOtherRows();
        Pick(form->SigRow[1].AmpUnit, c.levelUnit);
        EnterRow(1, c.fundamental, c.level);
        const std::vector<RowState> before = AllRows();

        form->FillHarmonicPreset(c.preset);

        const double f = form->FreqRow[1].GetValue();
        const double level = form->AmpRow[1].GetValue();
        EXPECT_EQ(form->SigRow[1].FreqEdit->text(), before[0].frequency) << "row 1 keeps its frequency";
        EXPECT_EQ(form->SigRow[1].AmpEdit->text(), c.levelShown);
        for (int row = 2; row <= kSignalRows; ++row) {
            SCOPED_TRACE(row);
            const RowState now = StateOf(row);
            const RowState& was = before[row - 1];
            EXPECT_EQ(now.frequencyUnit, was.frequencyUnit);
            EXPECT_EQ(now.amplitudeUnit, was.amplitudeUnit);
            EXPECT_EQ(now.muted, was.muted) << "mute boxes are the user's";
            if (row <= c.lastFilledRow) {
                const int n = 1 + Step(c.preset) * (row - 1);
                EXPECT_EQ(form->FreqRow[row].GetValue(), n * f);
                EXPECT_DOUBLE_EQ(form->AmpRow[row].GetValue(), level / std::pow(n, Power(c.preset)));
            } else {
                // As the harmonics command leaves them: no frequency, the rest as it was.
                EXPECT_EQ(form->FreqRow[row].GetValue(), TFrequency::kEmpty);
                EXPECT_EQ(now.frequency, "");
                EXPECT_EQ(form->AmpRow[row].GetValue(), 0.7);
                EXPECT_EQ(now.amplitude, was.amplitude);
            }
        }
        for (const Shown& s : c.shown) {
            EXPECT_EQ(form->SigRow[s.row].FreqEdit->text(), s.frequency) << "row " << s.row;
            EXPECT_EQ(form->SigRow[s.row].AmpEdit->text(), s.amplitude) << "row " << s.row;
        }
    }
    EXPECT_TRUE(shown.empty()) << "no message";
}

TEST_F(HarmonicPresetTest, WithoutAFundamentalNothingChanges)
{
    // Empty, and then a text that is no number: the field says so itself when
    // it is left, and the row is empty; the presets then change nothing, as
    // the harmonics command does.
    for (const char* text : {"", "abc"}) {
        SCOPED_TRACE(text);
        FillOtherRows();
        EnterRow(1, "440", "0.5");
        shown.clear();
        TypeInto(form->SigRow[1].FreqEdit, text);
        EXPECT_EQ(shown.size(), text[0] == '\0' ? 0u : 1u);
        const std::vector<RowState> before = AllRows();
        for (Preset preset : {Preset::Sawtooth, Preset::Square, Preset::Triangle}) {
            form->FillHarmonicPreset(preset);
            EXPECT_EQ(AllRows(), before);
        }
        Click(form->Button_Freq_Harmonic);
        EXPECT_EQ(AllRows(), before);
    }
    EXPECT_EQ(shown.size(), 1u) << "no message of the presets' own";
}

/// The in-phase sum of the preset's partials of 441 Hz below half of 44100 Hz
/// over one period, scaled as the renderer scales: its peak at full scale
/// times the overall amplitude.
std::vector<double> IdealPeriod(Preset preset, int period, double fullScale)
{
    std::vector<double> sum(period, 0.0);
    int rows = 0;
    for (int n = 1; rows < kSignalRows && n * 441.0 < 22050.0; n += Step(preset), ++rows) {
        for (int i = 0; i < period; ++i) {
            // The triangle's partials alternate in sign: 3, 7, 11, … are inverted.
            const double sign = preset == Preset::Triangle && n % 4 == 3 ? -1.0 : 1.0;
            sum[i] += sign * std::sin(2.0 * std::numbers::pi * n * i / period) / std::pow(n, Power(preset));
        }
    }
    double peak = 0.0;
    for (double v : sum) peak = std::max(peak, std::abs(v));
    for (double& v : sum) v *= fullScale / peak;
    return sum;
}

TEST_F(HarmonicPresetTest, TheSumIsTheBandLimitedWaveform)
{
    for (Preset preset : {Preset::Sawtooth, Preset::Square, Preset::Triangle}) {
        SCOPED_TRACE(static_cast<int>(preset));
        const std::vector<int> rendered = RenderedPeriod(preset);
        const std::vector<double> ideal = IdealPeriod(preset, kPeriod, kOverallAmplitude * kFullScale);
        for (int i = 0; i < kPeriod; ++i) EXPECT_NEAR(rendered[i], ideal[i], 2.0) << "sample " << i;
    }
}

TEST_F(HarmonicPresetTest, SawtoothFallsAndJumpsOncePerPeriod)
{
    // The sum of sin(nx)/n is (π - x)/2: a ramp falling through the period
    // and one jump back up at its start. Twenty partials ripple on the ramp
    // (Gibbs), so the fall is checked a tenth of the period at a time.
    const std::vector<int> x = RenderedPeriod(Preset::Sawtooth);
    double previous = INFINITY;
    for (int tenth = 0; tenth < 10; ++tenth) {
        double mean = 0.0;
        for (int i = 0; i < kPeriod / 10; ++i) mean += x[tenth * kPeriod / 10 + i] / (kPeriod / 10.0);
        EXPECT_LT(mean, previous) << "tenth " << tenth;
        previous = mean;
    }
    // The jump, band-limited, takes the four samples around the period's start
    // from the bottom to the top; no other step of the ripple rises far.
    const double range = 2.0 * kOverallAmplitude * kFullScale;
    EXPECT_GT(x[2] - x[kPeriod - 2], 0.9 * range);
    for (int i = 2; i < kPeriod - 2; ++i) EXPECT_LT(x[i + 1] - x[i], range / 20) << "sample " << i;
}

TEST_F(HarmonicPresetTest, SquareHasTwoPlateaus)
{
    // Away from its edges' ringing, each half period stays within 5% of its level.
    const std::vector<int> x = RenderedPeriod(Preset::Square);
    auto mean = [&](int from, int to) {
        double sum = 0.0;
        for (int i = from; i <= to; ++i) sum += x[i];
        return sum / (to - from + 1);
    };
    const double high = mean(10, 40);
    const double low = mean(60, 90);
    EXPECT_GT(high, 0.8 * kOverallAmplitude * kFullScale);
    EXPECT_NEAR(low, -high, 1.0);
    for (int i = 10; i <= 40; ++i) EXPECT_NEAR(x[i], high, 0.05 * high) << "sample " << i;
    for (int i = 60; i <= 90; ++i) EXPECT_NEAR(x[i], low, 0.05 * high) << "sample " << i;
}

TEST_F(HarmonicPresetTest, TriangleHasTheTrianglesMagnitudesAndItsShape)
{
    const std::vector<int> x = RenderedPeriod(Preset::Triangle);
    // The magnitude of harmonic n over one whole period, by its Fourier sum.
    auto magnitude = [&](int n) {
        double re = 0.0, im = 0.0;
        for (int i = 0; i < kPeriod; ++i) {
            re += x[i] * std::cos(2.0 * std::numbers::pi * n * i / kPeriod);
            im += x[i] * std::sin(2.0 * std::numbers::pi * n * i / kPeriod);
        }
        return std::hypot(re, im);
    };
    const double fundamental = magnitude(1);
    for (int n = 2; n < kPeriod / 2; ++n) {
        const double relative = magnitude(n) / fundamental;
        if (n % 2 == 1 && n <= 39) {
            EXPECT_NEAR(relative * n * n, 1.0, 0.01) << "harmonic " << n;
        } else {
            EXPECT_LT(relative, 5e-5) << "harmonic " << n;
        }
    }
    // Its partials 3, 7, 11, … start half a cycle on, so the sum is the
    // triangle itself, less what the harmonics above the 39th would add: a
    // straight rise from 0 to the peak a quarter in, down through 0 at the
    // half, at most 1.5% of the peak from a true triangle's samples.
    const double peak = kOverallAmplitude * kFullScale;
    EXPECT_NEAR(x[kPeriod / 4], peak, 2.0) << "it peaks where a triangle does";
    for (int i = 0; i < kPeriod; ++i) {
        const double t = static_cast<double>(i) / kPeriod;
        const double triangle = t < 0.25 ? 4.0 * t : t < 0.75 ? 2.0 - 4.0 * t : 4.0 * t - 4.0;
        EXPECT_NEAR(x[i], peak * triangle, 0.015 * peak) << "sample " << i;
    }
    // In phase the sum would rise steeply and round off (half its peak at a
    // twentieth of the period); the triangle is a fifth of the way up there.
    EXPECT_NEAR(x[kPeriod / 20] / peak, 0.2, 0.02);
}

}  // namespace
