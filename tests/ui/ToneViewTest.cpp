// The tone seen in the window's free corner: the samples it draws are the
// renderer's, its spectrum lines stand where they should, it follows every
// kind of edit without touching Sine, a field or the focus, and its large
// view opens, follows and closes with the window.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include <cmath>
#include <functional>

#include "TestFiles.h"
#include "ToneView.h"
#include "WindowFixture.h"

namespace {

class ToneViewTest : public WindowTest {
protected:
    ToneView* View() const { return form->ToneView1; }
    // The view follows on its timer: wait, with a deadline, until it shows something else.
    bool FollowedAfter(const std::function<void()>& edit)
    {
        View()->Follow();  // a baseline of what the rows hold now
        const ToneSnapshot before = View()->Tone();
        edit();
        return QTest::qWaitFor([&] { return !(View()->Tone() == before); }, 5000);
    }
    ScratchDir dir;
};

TEST_F(ToneViewTest, SitsInTheFreeCornerAndTakesNoFocus)
{
    EXPECT_EQ(View()->geometry(), QRect(4, 412, 233, 112));
    EXPECT_EQ(View()->focusPolicy(), Qt::NoFocus);
    for (QWidget* child : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child != View() && child->isVisible()) {
            EXPECT_FALSE(child->geometry().intersects(View()->geometry())) << child->objectName().toStdString();
        }
    }
    form->SigRow[1].FreqEdit->setFocus();
    QTest::mouseClick(View(), Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), form->SigRow[1].FreqEdit);
}

TEST_F(ToneViewTest, DrawsTheRenderersSamples)
{
    struct Case {
        const char* what;
        const char* rate;
        const char* bits;
        std::function<void()> rows;
        int rowAtHalfTheRate;  // erased before rendering: the renderer refuses it
    };
    const Case cases[] = {
        {"one tone, 16 bit", "8000", "16", [this] { EnterRow(1, "1000", "1"); }, 0},
        {"harmonics, 8 bit", "44100", "8",
         [this] {
             EnterRow(1, "196.5", "1");
             Click(form->Button_Freq_Harmonic);
             Click(form->Button_AmpEqual);
         },
         0},
        {"muted rows and a ratio of 0", "22050", "16",
         [this] {
             EnterRow(1, "300", "0.7");
             EnterRow(2, "450", "0");
             EnterRow(3, "5000", "1");
             form->SigRow[3].Mute->setChecked(true);
             EnterRow(4, "710.25", "0.2");
         },
         0},
        {"a row at half the rate", "16000", "8",
         [this] {
             EnterRow(1, "8000", "1");
             EnterRow(2, "523.251", "0.5");
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Click(form->Button_FreqClear);
        Click(form->Button_AmpClear);
        for (int row = 1; row <= kSignalRows; ++row) form->SigRow[row].Mute->setChecked(false);
        Pick(form->ComboBox_fSamp, form->ComboBox_fSamp->findText(c.rate));
        Pick(form->ComboBox_nBit, form->ComboBox_nBit->findText(c.bits));
        c.rows();
        View()->Follow();
        const Waveform wave = View()->Wave();
        ASSERT_GT(wave.samples.size(), 10u);
        EXPECT_FALSE(wave.silent);
        EXPECT_EQ(wave.refused, c.rowAtHalfTheRate != 0);

        // Even muted, such a row makes the set invalid: the picture is of the rest.
        if (c.rowAtHalfTheRate != 0) Click(form->SigRow[c.rowAtHalfTheRate].FreqErase);
        form->CollectSettings();
        const auto path = dir.Path("tone.wav");
        ASSERT_EQ(form->Sine.WritetoWAVEFile(path.c_str()), 0);
        const std::vector<int> rendered = SamplesOf(ReadBytes(path), std::atoi(c.bits));
        ASSERT_GE(rendered.size(), wave.samples.size());
        for (std::size_t n = 0; n < wave.samples.size(); ++n) ASSERT_EQ(wave.samples[n], rendered[n]) << "sample " << n;
    }
}

TEST_F(ToneViewTest, SpectrumLinesStandAtTheirFrequencyAndLevel)
{
    Pick(form->ComboBox_fSamp, form->ComboBox_fSamp->findText("48000"));
    EnterRow(1, "440", "1");
    EnterRow(2, "4400", "0.1");       // -20 dB
    EnterRow(3, "10", "0.5");         // the left edge
    EnterRow(4, "24000", "0.001");    // half the rate: the right edge, -60 dB, in warning
    EnterRow(5, "1000", "0.0001");    // below the range: at the bottom
    View()->Follow();
    const QRectF plot(0, 0, 1000, 600);
    const std::vector<SpectrumLine> lines = SpectrumOf(View()->Tone(), plot);
    ASSERT_EQ(lines.size(), 5u);
    struct Want {
        double frequency, dB;
        bool warning;
    };
    const Want want[] = {
        {440, 0, false}, {4400, -20, false}, {10, -6.0206, false}, {24000, -60, true}, {1000, -80, false}};
    for (std::size_t k = 0; k < 5; ++k) {
        SCOPED_TRACE(want[k].frequency);
        EXPECT_EQ(lines[k].row, static_cast<int>(k + 1));
        EXPECT_NEAR(lines[k].x, 1000.0 * std::log10(want[k].frequency / 10.0) / std::log10(24000.0 / 10.0), 1e-6);
        EXPECT_NEAR(lines[k].level, want[k].dB, 1e-3);
        EXPECT_NEAR(lines[k].top, std::min(600.0, 600.0 * -want[k].dB / 60.0), 1e-2);
        EXPECT_EQ(lines[k].warning, want[k].warning);
    }
}

TEST_F(ToneViewTest, FollowsEveryKindOfEditAndChangesNothing)
{
    EnterRow(1, "440", "1");
    TypeInto(form->SigRow[2].AmpEdit, "0.5");  // no frequency yet: row 2 does not sound
    View()->Follow();
    SynSine before;
    before.CopyFrom(form->Sine);
    const struct {
        const char* what;
        std::function<void()> edit;
    } edits[] = {
        {"Enter in a frequency", [&] { TypeInto(form->SigRow[2].FreqEdit, "660"); }},
        {"leaving an amplitude", [&] { TypeInto(form->SigRow[2].AmpEdit, "0.25", Qt::Key_Tab); }},
        {"a bar moved", [&] { form->SigRow[2].AmpBar->setValue(20); }},
        {"a unit switched", [&] { Pick(form->SigRow[2].AmpUnit, 2); }},
        {"the equal-amplitudes command", [&] { Click(form->Button_AmpEqual); }},
        {"the harmonics command", [&] { Click(form->Button_Freq_Harmonic); }},
        {"the mute box", [&] { form->SigRow[2].Mute->setChecked(true); }},
        {"the sampling rate", [&] { Pick(form->ComboBox_fSamp, form->ComboBox_fSamp->findText("48000")); }},
        {"the bits", [&] { Pick(form->ComboBox_nBit, form->ComboBox_nBit->findText("8")); }},
        {"the overall amplitude", [&] { TypeInto(form->Edit_Amp, "0.3"); }},
        {"the duration", [&] { TypeInto(form->Edit_LDisp, "0.02"); }},
        {"a bulk erase", [&] { Click(form->Button_FreqClear); }},
    };
    for (const auto& e : edits) EXPECT_TRUE(FollowedAfter(e.edit)) << e.what;

    EXPECT_TRUE(shown.empty()) << "no message box";
    // Sine took only what the handlers give it at once (rate, bits, duration).
    EXPECT_EQ(form->Sine.GetAmp(), before.GetAmp());
    for (std::uint16_t s = 0; s < 20; ++s) {
        EXPECT_EQ(form->Sine.GetFrequency(s), before.GetFrequency(s));
        EXPECT_EQ(form->Sine.GetAmplitude(s), before.GetAmplitude(s));
        EXPECT_EQ(form->Sine.GetMute(s), before.GetMute(s));
    }
    // Nothing sounds any more: a flat line, and the view says so.
    EXPECT_TRUE(View()->Tone().rows.empty());
    EXPECT_TRUE(View()->Wave().silent);
    for (std::int32_t v : View()->Wave().samples) ASSERT_EQ(v, 128);
}

TEST_F(ToneViewTest, AClickSwitchesADoubleClickOpensTheLargeView)
{
    EnterRow(1, "440", "1");
    EXPECT_EQ(View()->CurrentMode(), ToneView::Mode::Waveform);
    // A double-click as the platform delivers it: each press, then the double-click.
    QTest::mousePress(View(), Qt::LeftButton);
    QTest::mouseRelease(View(), Qt::LeftButton);
    QTest::mousePress(View(), Qt::LeftButton);
    QTest::mouseDClick(View(), Qt::LeftButton);
    QTest::mouseRelease(View(), Qt::LeftButton);
    EXPECT_EQ(View()->CurrentMode(), ToneView::Mode::Waveform) << "a double-click leaves the picture as it was";
    ToneWindow* large = View()->LargeView();
    ASSERT_NE(large, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(large));
    EXPECT_EQ(large->windowTitle(), "音の形 - 正弦波の合成");

    // It follows the rows, reads at the cursor, zooms.
    TypeInto(form->SigRow[2].AmpEdit, "0.5");
    EXPECT_TRUE(FollowedAfter([&] { TypeInto(form->SigRow[2].FreqEdit, "880"); }));
    EXPECT_EQ(large->Wave().samples, View()->Wave().samples);
    const double span = large->Wave().Seconds();
    large->Zoom(2.0);
    EXPECT_NEAR(large->Wave().Seconds(), 2.0 * span, 2.0 / large->Wave().rate);
    EXPECT_TRUE(large->ReadingAt(QPointF(large->width() / 2.0, large->height() / 4.0)).startsWith("時間 "));
    EXPECT_TRUE(large->ReadingAt(QPointF(large->width() / 2.0, large->height() * 0.75)).startsWith("周波数 "));

    QTest::mouseClick(View(), Qt::LeftButton);
    EXPECT_EQ(View()->CurrentMode(), ToneView::Mode::Spectrum) << "a click switches";
    QTest::mouseClick(View(), Qt::LeftButton);
    EXPECT_EQ(View()->CurrentMode(), ToneView::Mode::Waveform);

    QPointer<ToneWindow> watched(large);
    form->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return watched.isNull() || !watched->isVisible(); }, 5000))
        << "it closes with the window";
}

}  // namespace
