// The window's start-up state, row binding, per-row handlers through real
// events (full-width texts too), the bulk commands and the harmonic series.
#include <QGroupBox>
#include <QImage>
#include <QLabel>

#include <functional>
#include <utility>

#include "Controls.h"
#include "HandlerErrors.h"
#include "PnOcttoFreq.h"
#include "Tags.h"
#include "WindowFixture.h"

namespace {

// Checks the main window from its start-up state to its bulk commands by working its real controls
// and comparing the displayed texts with the values behind them. Input goes through the fixture's
// typing, picking and clicking helpers, so a value travels from the control through its handler
// into FreqRow, AmpRow or Sine and back into the edit in the field's own format. Row 0 of the two
// arrays holds the scale panel's tone and the overall amplitude, and the signal rows start at 1.
// An empty field reads as -1, and message boxes collect in the shared list shown, which tests
// inspect or expect to stay empty.
QString RowName(const char* pattern, int row) { return QString::asprintf(pattern, row); }

TEST_F(WindowTest, StartUpState)
{
    EXPECT_EQ(form->windowTitle(), "正弦波の合成－Synthesize Sine");
    EXPECT_EQ(form->ComboBox_fSamp->currentText(), "11025");
    EXPECT_EQ(form->ComboBox_nBit->currentText(), "16");
    EXPECT_EQ(form->Edit_LDisp->text(), "0.500");
    EXPECT_EQ(form->ComboBox_LDisp_Unit->currentText(), "[s]");
    EXPECT_EQ(form->Edit_Amp->text(), "0.8000000");
    EXPECT_EQ(form->ComboBox_Amp_Unit->currentText(), "なし");
    EXPECT_EQ(form->TrackBar_Amp->value(), 80);
    // Item indices count from the top of each list: item 1 is A, item 1 of the accidentals is
    // natural, and octave item 4 is octave 8 - 4 = 4. Together they give the 440.000 below.
    EXPECT_EQ(form->RadioGroup_PName->ItemIndex(), 1);
    EXPECT_EQ(form->RadioGroup_Key->ItemIndex(), 1);
    EXPECT_EQ(form->RadioGroup_Octave->ItemIndex(), 4);
    EXPECT_EQ(form->RadioGroup_Pitch->ItemIndex(), 0);
    EXPECT_EQ(form->Edit_fTone->text(), "440.000");
    EXPECT_TRUE(form->Edit_fTone->isReadOnly());
    EXPECT_EQ(form->ComboBox_fTone_Unit->currentText(), "[Hz]");
    for (int row = 1; row <= kSignalRows; ++row) {
        const SignalRowControls& r = form->SigRow[row];
        EXPECT_EQ(r.FreqEdit->text(), "") << row;
        EXPECT_EQ(r.FreqUnit->currentText(), "[Hz]") << row;
        EXPECT_EQ(r.AmpEdit->text(), "") << row;
        EXPECT_EQ(r.AmpUnit->currentText(), "なし") << row;
        EXPECT_EQ(r.AmpBar->value(), 0) << row;
        EXPECT_FALSE(r.Mute->isChecked()) << row;
        // Single-digit rows have a space before the number, which two-digit rows leave out.
        EXPECT_EQ(r.Label->text(), row < 10 ? QString("信号 %1").arg(row) : QString("信号%1").arg(row));
    }
    EXPECT_EQ(form->Sine.GetfSamp(), 11025u);
    EXPECT_EQ(form->Sine.GetnBit(), 16u);
    EXPECT_EQ(form->Sine.GetDuration(), 0.5);
    EXPECT_EQ(form->Sine.GetnSig(), 20u);
    EXPECT_EQ(form->Sine.GetAmp(), 0.8) << "Sine follows the output settings shown";
    EXPECT_EQ(form->TempSine.GetnSig(), 0u);
    EXPECT_TRUE(shown.empty());
}

TEST_F(WindowTest, LayoutNamesPlacesAndSizes)
{
    struct Case {
        const char* name;
        QRect geometry;
    };
    // Positions are relative to each control's parent, so those of the row controls count from
    // their group box. Rows are 20 pixels apart: the frequency edits go from y = 30 in row 1 to 30
    // + 19 · 20 = 410 in row 20.
    const Case cases[] = {
        {"GroupBox_Scale", {4, 4, 177, 221}},          {"GroupBox_Current", {4, 240, 233, 129}},
        {"GroupBox_Frequency", {282, 4, 175, 521}},    {"GroupBox_Amp", {460, 4, 313, 521}},
        {"Button_SavetoFile", {100, 380, 89, 25}},     {"RadioGroup_Pitch", {4, 160, 129, 29}},
        {"ComboBox_fSamp", {112, 16, 57, 20}},         {"TrackBar_Amp", {84, 80, 141, 20}},
        {"Edit_Sig01_Freq", {36, 30, 65, 20}},         {"Edit_Sig20_Freq", {36, 410, 65, 20}},
        {"ComboBox_Sig07_Amp_Unit", {68, 150, 41, 20}}, {"TrackBar_Sig20_Amp", {150, 410, 141, 20}},
        {"CheckBox_Sig03_Mute", {290, 72, 13, 17}},    {"Button_AmpUnit_dB", {70, 490, 37, 25}},
        {"Button_Sig05_Tone", {5, 112, 28, 17}},       {"Button_Sig05_Freq_Erase", {150, 111, 20, 18}},
    };
    for (const Case& c : cases) {
        auto* control = form->findChild<QWidget*>(c.name);
        // Stops the test before the geometry of a control that was not found is read.
        ASSERT_NE(control, nullptr) << c.name;
        EXPECT_EQ(control->geometry(), c.geometry) << c.name;
    }
    EXPECT_EQ(form->findChild<QLabel*>("Label_Sig12")->pos(), QPoint(244, 38 + 20 * 11));
    EXPECT_EQ(form->findChild<QLabel*>("Label_Amp_Bar")->text(), "調　　整");
    EXPECT_FALSE(form->windowIcon().availableSizes().isEmpty());
    EXPECT_TRUE(form->windowIcon().availableSizes().contains(QSize(32, 32)));
    EXPECT_TRUE(form->windowIcon().availableSizes().contains(QSize(16, 16)));
}

TEST_F(WindowTest, TabOrderFollowsGroupsRowsAndColumns)
{
    // From the last frequency row's erase button the focus goes to the bulk
    // buttons, then into the amplitude column's first row.
    QWidget* w = form->SigRow[20].FreqErase;
    const char* expected[] = {"Button_FreqClear", "Button_Freq_Harmonic", "Button_FreqUnit_Hz",
                              "Button_FreqUnit_kHz", "Edit_Sig01_Amp", "ComboBox_Sig01_Amp_Unit",
                              "Button_Sig01_Amp_Erase", "Button_Sig01_Amp_Unity", "TrackBar_Sig01_Amp",
                              "CheckBox_Sig01_Mute", "Edit_Sig02_Amp"};
    for (const char* name : expected) {
        // The walk continues from the previous match, so one misplaced control also shifts the
        // comparisons after it.
        w = w->nextInFocusChain();
        while (w->focusPolicy() == Qt::NoFocus) w = w->nextInFocusChain();
        EXPECT_EQ(w->objectName(), name);
    }
}

TEST_F(WindowTest, TheInstalledIconsAreTheWindowsIcon)
{
    // Drawn at build time by make_icons from the same code as the window's icon.
    for (int size : {16, 32}) {
        // The single arg call fills both %1 marks, so size 32 looks in the 32x32 directory.
        const QImage installed(QStringLiteral(KALVO_ICONS_DIR "/hicolor/%1x%1/apps/org.kalvo.Kalvo.png").arg(size));
        ASSERT_FALSE(installed.isNull()) << size;
        const QImage window = form->windowIcon().pixmap(size, size).toImage();
        // Images of different formats compare unequal even with the same picture, so both are
        // brought to one format first.
        EXPECT_EQ(window.convertToFormat(QImage::Format_ARGB32), installed.convertToFormat(QImage::Format_ARGB32))
            << size;
    }
}

TEST_F(WindowTest, EveryRowControlCarriesItsRowAsTag)
{
    for (int row = 1; row <= kSignalRows; ++row) {
        // The %02d pads the row to two digits: row 7 gives "Edit_Sig07_Freq". A renamed control
        // fails the lookup below.
        const char* patterns[] = {"Label_Sig%02d",          "Button_Sig%02d_Tone",       "Edit_Sig%02d_Freq",
                                  "ComboBox_Sig%02d_Freq_Unit", "Button_Sig%02d_Freq_Erase", "Edit_Sig%02d_Amp",
                                  "ComboBox_Sig%02d_Amp_Unit", "Button_Sig%02d_Amp_Erase", "Button_Sig%02d_Amp_Unity",
                                  "TrackBar_Sig%02d_Amp",    "CheckBox_Sig%02d_Mute"};
        for (const char* pattern : patterns) {
            const QString name = RowName(pattern, row);
            auto* control = form->findChild<QWidget*>(name);
            ASSERT_NE(control, nullptr) << name.toStdString();
            EXPECT_EQ(GetTag(control), row) << name.toStdString();
        }
    }
    // These controls belong to row 0, the tone and the overall amplitude, and so share tag 0
    // although they sit in different groups.
    for (QWidget* control : std::initializer_list<QWidget*>{form->Edit_fTone, form->ComboBox_fTone_Unit, form->Label_fSound,
                                                             form->Edit_Amp, form->ComboBox_Amp_Unit, form->TrackBar_Amp}) {
        EXPECT_EQ(GetTag(control), 0) << control->objectName().toStdString();
    }
}

TEST_F(WindowTest, FrequencyRowHandlersThroughRealEvents)
{
    // The first, a middle and the last row, so a handler tied to one fixed row would be noticed.
    for (int row : {1, 7, 20}) {
        SCOPED_TRACE(row);
        const SignalRowControls& r = form->SigRow[row];
        TypeInto(r.FreqEdit, "440");  // Enter
        EXPECT_EQ(form->FreqRow[row].GetValue(), 440.0);
        EXPECT_EQ(r.FreqEdit->text(), "440.000");

        TypeInto(r.FreqEdit, "1e3", Qt::Key_Tab);  // Tab: key press and exit both store it
        EXPECT_EQ(form->FreqRow[row].GetValue(), 1000.0);
        EXPECT_EQ(r.FreqEdit->text(), "1000.000");
        EXPECT_TRUE(r.FreqUnit->hasFocus());

        TypeOnly(r.FreqEdit, "2.5");
        Pick(r.FreqUnit, 1);  // leaving the edit for the list stores 2.5 Hz first
        EXPECT_EQ(form->FreqRow[row].GetValue(), 2.5);
        // 2.5 Hz is 0.0025 kHz; the text changes with the unit while the stored value stays in
        // hertz.
        EXPECT_EQ(r.FreqEdit->text(), "0.002500");
        EXPECT_EQ(form->FreqRow[row].GetValue(), 2.5) << "a unit change only redisplays";

        // The unit is still kHz here, so 0.44 is read as 440 Hz.
        TypeInto(r.FreqEdit, "0.44");
        EXPECT_EQ(form->FreqRow[row].GetValue(), 440.0);
        Pick(r.FreqUnit, 0);
        EXPECT_EQ(r.FreqEdit->text(), "440.000");

        Click(r.FreqErase);
        // -1 marks an empty frequency, and the edit shows it as no text at all.
        EXPECT_EQ(form->FreqRow[row].GetValue(), -1.0);
        EXPECT_EQ(r.FreqEdit->text(), "");

        // "→" copies the tone in the row's own unit.
        Pick(r.FreqUnit, 1);
        Click(r.ToneButton);
        EXPECT_EQ(form->FreqRow[row].GetValue(), 440.0);
        EXPECT_EQ(r.FreqEdit->text(), "0.440000");
        Pick(r.FreqUnit, 0);
    }
    EXPECT_TRUE(shown.empty());
}

TEST_F(WindowTest, BadTextInARowShowsItsBoxOnceAndEmptiesTheRow)
{
    // Tab can commit twice, once on the key press and once when the edit loses the focus. The
    // first emptied the row, and empty text in a row brings up no box.
    TypeInto(form->SigRow[3].FreqEdit, "abc", Qt::Key_Tab);
    ASSERT_EQ(shown.size(), 1u) << "the exit after the Tab finds the row already emptied";
    EXPECT_EQ(shown[0].first, "TFrequency::TransStr");
    EXPECT_EQ(shown[0].second, "入力された文字列が不正です\n'abc' は浮動小数点数ではありません");
    EXPECT_EQ(form->SigRow[3].FreqEdit->text(), "");
}

TEST_F(WindowTest, FullWidthTextsTypedIntoTheFieldsAreReadAsTheirAsciiForms)
{
    // Typed key by key into the real edits and committed with Enter; the
    // field then shows the value in its own (ASCII) form.
    struct Case {
        QLineEdit* edit;
        QComboBox* unit;
        int unitIndex;
        QString typed;
        // Reads the stored value back when called, after the text was committed, so one table can
        // cover rows, overall amplitude and duration.
        std::function<double()> taken;
        double value;
        QString shown;
    };
    // The inner function copies the row number, because it is called long after the outer call has
    // returned.
    auto frequency = [this](int row) { return [this, row] { return form->FreqRow[row].GetValue(); }; };
    auto amplitude = [this](int row) { return [this, row] { return form->AmpRow[row].GetValue(); }; };
    auto duration = [this] { return form->Sine.GetDuration(); };
    const auto& r = form->SigRow;
    // Expected values are in base units: -20 dB is 10^(-20/20) = 0.1, 50 % is 0.5, 0.88 kHz is 880
    // Hz and 250 ms is 0.25 s. The second text also has full-width spaces around the number, which
    // must be dropped.
    const Case cases[] = {
        {r[1].FreqEdit, r[1].FreqUnit, 0, "４４０．５", frequency(1), 440.5, "440.500"},
        {r[2].FreqEdit, r[2].FreqUnit, 1, "　０．８８　", frequency(2), 880.0, "0.880000"},
        {r[3].FreqEdit, r[3].FreqUnit, 0, "１Ｅ＋３", frequency(3), 1000.0, "1000.000"},
        {r[1].AmpEdit, r[1].AmpUnit, 2, "−２０", amplitude(1), 0.1, "-20.000"},
        {r[2].AmpEdit, r[2].AmpUnit, 1, "５０", amplitude(2), 0.5, "50.00000"},
        {form->Edit_Amp, form->ComboBox_Amp_Unit, 0, "０．９", amplitude(0), 0.9, "0.9000000"},
        {form->Edit_LDisp, form->ComboBox_LDisp_Unit, 1, "２５０", duration, 0.25, "250.000"},
        {form->Edit_LDisp, form->ComboBox_LDisp_Unit, 0, "１．５", duration, 1.5, "1.500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // The unit comes first because the typed number is interpreted in the unit selected when
        // it is committed.
        Pick(c.unit, c.unitIndex);
        TypeInto(c.edit, c.typed);
        // Leaves room for rounding in the small values, such as the decibel conversion. Near 440
        // neighbouring doubles lie further apart than 1e-15, so the frequencies must match
        // exactly.
        EXPECT_NEAR(c.taken(), c.value, 1e-15);
        EXPECT_EQ(c.edit->text(), c.shown);
    }
    EXPECT_TRUE(shown.empty());

    // What is no number in ASCII is none in full width, with today's message
    // quoting what was typed.
    TypeInto(form->SigRow[4].FreqEdit, "４４０ｋ");
    TypeInto(form->SigRow[4].AmpEdit, "１Ｏ");  // a letter O for a zero
    TypeInto(form->Edit_LDisp, "０．５ｓ");
    // One box per bad text and in the order typed; the indices below rely on that.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], std::make_pair(QString("TFrequency::TransStr"),
                                       QString("入力された文字列が不正です\n'４４０ｋ' は浮動小数点数ではありません")));
    EXPECT_EQ(shown[1], std::make_pair(QString("TAmplitude::TransStr"),
                                       QString("入力された文字列が不正です\n'１Ｏ' は浮動小数点数ではありません")));
    EXPECT_EQ(shown[2], std::make_pair(QString("Edit_LDispExit"),
                                       QString("継続時間が不正です\n'０．５ｓ' は浮動小数点数ではありません")));
    EXPECT_EQ(form->FreqRow[4].GetValue(), -1.0);
    EXPECT_EQ(form->SigRow[4].FreqEdit->text(), "");
    EXPECT_EQ(form->Edit_LDisp->text(), "０．５ｓ") << "the duration's edit keeps its text";
    // The last good duration from the table above, which the rejected text must not replace.
    EXPECT_EQ(form->Sine.GetDuration(), 1.5);
}

TEST_F(WindowTest, AmplitudeRowHandlersThroughRealEvents)
{
    // Row 0 is the overall amplitude, which goes through the same field type as the signal rows.
    for (int row : {0, 2, 20}) {
        SCOPED_TRACE(row);
        TAmplitude& field = form->AmpRow[row];
        QLineEdit* edit = field.Edit;
        QComboBox* unit = field.UnitBox;
        QSlider* bar = field.Bar;

        TypeInto(edit, "0.5");
        EXPECT_EQ(field.GetValue(), 0.5);
        EXPECT_EQ(bar->value(), 50);
        Pick(unit, 2);
        EXPECT_EQ(edit->text(), "-6.021");
        // The bar's scale depends on the unit: the same 0.5 stands at 50 without a unit and at 97
        // in decibels.
        EXPECT_EQ(bar->value(), 97);
        EXPECT_EQ(field.GetValue(), 0.5);
        Pick(unit, 1);
        EXPECT_EQ(edit->text(), "50.00000");

        bar->setFocus(Qt::MouseFocusReason);
        // From 50, a page step of 5 takes the bar to 55. In percent that stores 0.55 and rewrites
        // the edit, so the link between bar and edit works in both directions.
        QTest::keyClick(bar, Qt::Key_PageUp);  // the user moves the bar
        EXPECT_DOUBLE_EQ(field.GetValue(), 0.55);
        EXPECT_EQ(edit->text(), "55.00000");

        // The same text is a valid 0.1 in decibels; as a percentage it would be below zero.
        TypeInto(edit, "-20", Qt::Key_Tab);
        EXPECT_EQ(edit->text(), "") << "a negative percentage is an empty amplitude";
        // Back to no unit, so that the unity button's result is shown as 1.0000000 and not as a
        // percentage.
        Pick(unit, 0);
        if (row != 0) {
            Click(field.UnityButton);
            EXPECT_EQ(field.GetValue(), 1.0);
            EXPECT_EQ(edit->text(), "1.0000000");
            EXPECT_EQ(bar->value(), 100);
            Click(field.EraseButton);
            EXPECT_EQ(field.GetValue(), -1.0);
            EXPECT_EQ(bar->value(), 0);
        }
    }
}

TEST_F(WindowTest, ScalePanelComputesTheTone)
{
    // The user clicks C, flat, octave 4 (items 6, 2, 4) in just intonation: B3 of just intonation.
    auto clickItem = [](RadioGroup* group, int index) {
        auto buttons = group->findChildren<QAbstractButton*>();
        // A radio button reacts to clicks on its indicator and label, not on the blank space
        // beside them, so the click goes near the left edge at half height.
        QTest::mouseClick(buttons[index], Qt::LeftButton, {}, QPoint(6, buttons[index]->height() / 2));
    };
    clickItem(form->RadioGroup_PName, 6);
    clickItem(form->RadioGroup_Key, 2);
    clickItem(form->RadioGroup_Pitch, 1);
    // C flat is a semitone below C: 264 · 15/16 = 247.5.
    EXPECT_EQ(form->Edit_fTone->text(), "247.500");
    clickItem(form->RadioGroup_Pitch, 0);
    // In equal temperament B3 is ten semitones below A4: 440 · 2^(-10/12) = 246.942.
    EXPECT_EQ(form->Edit_fTone->text(), "246.942");
    Pick(form->ComboBox_fTone_Unit, 1);
    EXPECT_EQ(form->Edit_fTone->text(), "0.246942");
    clickItem(form->RadioGroup_Octave, 0);  // octave 8
    // Octave 8 is four octaves above octave 4, so 246.942 · 16 = 3951.07. The row keeps hertz
    // although the panel now shows kHz.
    EXPECT_NEAR(form->FreqRow[0].GetValue(), 3951.066, 1e-3);
}

// Needs no window, so it is a plain test without the fixture. It runs through 7 letters, 3
// accidentals and 9 octaves, 189 notes, and checks that PnOcttoFreq finds a positive frequency for
// each string built.
TEST(NoteString, BuiltFromTheScalePanelsIndices)
{
    EXPECT_EQ(NoteString(1, 1, 4), "an4");  // A, natural, octave 4: the start-up selection
    EXPECT_EQ(NoteString(0, 0, 0), "bs8");
    EXPECT_EQ(NoteString(6, 2, 8), "cf0");
    for (int letter = 0; letter < 7; ++letter) {
        for (int accidental = 0; accidental < 3; ++accidental) {
            for (int octave = 0; octave < 9; ++octave) {
                const std::string note = NoteString(letter, accidental, octave);
                // The length must hold before the third character is read.
                ASSERT_EQ(note.size(), 3u);
                // The octave list starts at 8 and goes down, so index 0 gives '8' and index 8
                // gives '0'.
                EXPECT_EQ(note[2], '8' - octave);
                EXPECT_GT(PnOcttoFreq(note.c_str(), kEqualTemperament), 0.0) << note;
            }
        }
    }
}

TEST_F(WindowTest, BulkCommandsLeaveRowZeroAlone)
{
    // Each row gets its own value, so a command that mixed up rows would show. Row 0 is left at
    // its start-up values for the checks further down.
    for (int row = 1; row <= kSignalRows; ++row) {
        form->FreqRow[row].SetValue(100.0 * row);
        form->AmpRow[row].SetValue(0.01 * row);
    }
    Click(form->Button_FreqUnit_kHz);
    for (int row = 1; row <= kSignalRows; ++row) {
        EXPECT_EQ(form->SigRow[row].FreqUnit->currentIndex(), 1);
        // Changing the unit must not send the value through its rounded text; the stored number
        // has to be exactly the same.
        EXPECT_EQ(form->FreqRow[row].GetValue(), 100.0 * row);
    }
    EXPECT_EQ(form->SigRow[4].FreqEdit->text(), "0.400000");
    Click(form->Button_FreqUnit_Hz);
    EXPECT_EQ(form->SigRow[4].FreqEdit->text(), "400.000");

    Click(form->Button_AmpUnit_dB);
    // Row 10 holds 0.01 · 10 = 0.1, which is -20 dB, 10 % or plain 0.1, so one value serves for
    // all three units.
    EXPECT_EQ(form->SigRow[10].AmpEdit->text(), "-20.000");
    EXPECT_EQ(form->SigRow[10].AmpBar->value(), 93);
    Click(form->Button_AmpUnit_Percent);
    EXPECT_EQ(form->SigRow[10].AmpEdit->text(), "10.00000");
    Click(form->Button_AmpUnit_None);
    EXPECT_EQ(form->SigRow[10].AmpEdit->text(), "0.1000000");

    Click(form->Button_AmpEqual);
    for (int row = 1; row <= kSignalRows; ++row) EXPECT_EQ(form->AmpRow[row].GetValue(), 1.0);
    Click(form->Button_AmpClear);
    Click(form->Button_FreqClear);
    for (int row = 1; row <= kSignalRows; ++row) {
        EXPECT_EQ(form->FreqRow[row].GetValue(), -1.0);
        EXPECT_EQ(form->AmpRow[row].GetValue(), -1.0);
        EXPECT_EQ(form->SigRow[row].AmpBar->value(), 0);
    }
    EXPECT_EQ(form->FreqRow[0].GetValue(), 440.0) << "the tone row is untouched";
    EXPECT_EQ(form->AmpRow[0].GetValue(), 0.8) << "the overall amplitude is untouched";
    EXPECT_EQ(form->Edit_Amp->text(), "0.8000000");

    // The frequency list uses items 0 and 1 and the amplitude list 0 to 2, so 2, 3 and -1 lie just
    // outside.
    form->SetAllFreqUnit(2);
    form->SetAllAmpUnit(3);
    form->SetAllAmpUnit(-1);
    EXPECT_EQ(form->SigRow[1].FreqUnit->currentIndex(), 0) << "unknown units change nothing";
    EXPECT_EQ(form->SigRow[1].AmpUnit->currentIndex(), 0);
}

TEST_F(WindowTest, HarmonicSeries)
{
    struct Case {
        const char* fundamental;
        int samplingItem;  // index in the sampling list
        int lastFilledRow;
    };
    // A harmonic is kept while it is below half the sampling rate. At 11025 Hz the limit is
    // 5512.5: 5 · 1000 fits and 6 · 1000 does not, and 12 · 440 = 5280 fits but 13 · 440 = 5720
    // does not. A harmonic exactly on the limit is dropped, as 2 · 2756.25 shows.
    const Case cases[] = {
        {"1000", 1, 5},     // 11025 Hz: 2000 … 5000, then emptied
        {"440", 1, 12},     // 880 … 5280
        {"2756.25", 1, 1},  // 2 f equals half the sampling rate: all emptied
        {"440", 6, 20},     // 48000 Hz: every row fits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fundamental);
        Pick(form->ComboBox_fSamp, c.samplingItem);
        // A filler that is neither empty nor one of the expected harmonics, so a row the command
        // failed to write or to empty is noticed.
        for (int row = 2; row <= kSignalRows; ++row) form->FreqRow[row].SetValue(7.0);
        TypeInto(form->SigRow[1].FreqEdit, c.fundamental);
        Click(form->Button_Freq_Harmonic);
        const double f = form->FreqRow[1].GetValue();
        for (int row = 2; row <= kSignalRows; ++row) {
            if (row <= c.lastFilledRow) {
                EXPECT_EQ(form->FreqRow[row].GetValue(), row * f) << row;
            } else {
                EXPECT_EQ(form->FreqRow[row].GetValue(), -1.0) << row;
                EXPECT_EQ(form->SigRow[row].FreqEdit->text(), "") << row;
            }
        }
    }
    // Row 1 empty: nothing changes, not even rows that hold values.
    Click(form->SigRow[1].FreqErase);
    // A lone value among the rows to be filled: a command that ran without a fundamental would
    // overwrite or erase it.
    form->FreqRow[9].SetValue(123.0);
    Click(form->Button_Freq_Harmonic);
    EXPECT_EQ(form->FreqRow[9].GetValue(), 123.0);
}

TEST_F(WindowTest, SamplingRateAndBitsFollowTheirLists)
{
    Pick(form->ComboBox_fSamp, 6);
    EXPECT_EQ(form->Sine.GetfSamp(), 48000u);
    Pick(form->ComboBox_fSamp, 0);
    EXPECT_EQ(form->Sine.GetfSamp(), 8000u);
    // The start-up depth is 16 bits, so going to 8 first makes the return to 16 a real change.
    Pick(form->ComboBox_nBit, 0);
    EXPECT_EQ(form->Sine.GetnBit(), 8u);
    Pick(form->ComboBox_nBit, 1);
    EXPECT_EQ(form->Sine.GetnBit(), 16u);
}

TEST_F(WindowTest, DurationEdit)
{
    Pick(form->ComboBox_LDisp_Unit, 1);
    EXPECT_EQ(form->Edit_LDisp->text(), "500.000") << "a unit change redisplays the stored duration";
    TypeInto(form->Edit_LDisp, "250");
    EXPECT_EQ(form->Sine.GetDuration(), 0.25);
    EXPECT_EQ(form->Edit_LDisp->text(), "250.000");

    // Numbers that are not positive are refused without a box, unlike text that is no number,
    // which brings one up below.
    for (const char* text : {"0", "-1"}) {
        TypeInto(form->Edit_LDisp, text);
        EXPECT_EQ(form->Sine.GetDuration(), 0.25) << text;
        EXPECT_EQ(form->Edit_LDisp->text(), "250.000") << "the stored duration comes back";
    }
    EXPECT_TRUE(shown.empty());

    for (const char* text : {"", "abc"}) {
        // Set from code and not typed, so no Enter or loss of focus commits it; the box checked
        // below comes from the direct call, which reports failure as -1.
        form->Edit_LDisp->setText(text);
        EXPECT_EQ(form->DurationFromEdit(), -1);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back().first, "Edit_LDispExit");
        EXPECT_EQ(shown.back().second,
                  QString("継続時間が不正です\n'%1' は浮動小数点数ではありません").arg(text));
        EXPECT_EQ(form->Edit_LDisp->text(), text) << "the edit keeps its text";
        EXPECT_EQ(form->Sine.GetDuration(), 0.25);
    }
    // Drops the boxes caused on purpose above, so the final count covers just the valid entry.
    shown.clear();
    // The list is still on milliseconds, so 1500 is stored as 1.5 s and appears as 1.500 once
    // seconds are picked.
    TypeInto(form->Edit_LDisp, "1500", Qt::Key_Tab);
    Pick(form->ComboBox_LDisp_Unit, 0);
    EXPECT_EQ(form->Sine.GetDuration(), 1.5);
    EXPECT_EQ(form->Edit_LDisp->text(), "1.500");
    EXPECT_EQ(shown.size(), 0u);
}

TEST_F(WindowTest, EscapingExceptionIsShownAndTheWindowStays)
{
    // The form is the parent and so deletes the button along with itself.
    auto* button = new QPushButton("throw", form);
    // A child added to a window already on screen stays hidden until it is shown, and the test
    // needs it visible to click it.
    button->show();
    // Qt does not support exceptions passing through its event delivery, so a throwing handler has
    // to end as a message box before control returns there.
    OnClick(button, [](QObject*) { throw ToolkitError("MCI デバイスがありません"); });
    Click(button);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].second, "MCI デバイスがありません");
    EXPECT_TRUE(form->isVisible());
}

}  // namespace
