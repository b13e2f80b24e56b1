// The scale panel tuned to another A4: every note moves with it, the choice
// stays within 415 to 466 Hz, the panel's caption names it, no control moves,
// and a new window starts at 440 Hz again.
#include <QAbstractButton>
#include <QGroupBox>
#include <QLineEdit>

#include <map>

#include "Controls.h"
#include "WindowFixture.h"

namespace {

// Drives the scale panel in two ways: EveryTone sets the selections directly and reads unrounded
// values, for exact ratios, while ClickItem goes through the mouse as a user would, for the text
// shown.
class ReferencePitchTest : public WindowTest {
protected:
    /// The scale panel's tone for every selection: letter, accidental, octave, temperament.
    std::map<std::array<int, 4>, double> EveryTone()
    {
        // Holds 7 · 3 · 9 · 2 = 378 tones when full. The panel is left on the last selection, not
        // on the one it had before.
        std::map<std::array<int, 4>, double> tones;
        for (int letter = 0; letter < 7; ++letter) {
            for (int accidental = 0; accidental < 3; ++accidental) {
                for (int octave = 0; octave < 9; ++octave) {
                    for (int temperament = 0; temperament < 2; ++temperament) {
                        form->RadioGroup_PName->SetItemIndex(letter);
                        form->RadioGroup_Key->SetItemIndex(accidental);
                        form->RadioGroup_Octave->SetItemIndex(octave);
                        form->RadioGroup_Pitch->SetItemIndex(temperament);
                        // The calculation is called outright, so the value read next belongs to
                        // the selection just made. GetValue gives the frequency as a double,
                        // without the three decimals the field would round it to.
                        form->CalcTonePitch(form->RadioGroup_PName);
                        tones[{letter, accidental, octave, temperament}] = form->FreqRow[0].GetValue();
                    }
                }
            }
        }
        return tones;
    }
    static void ClickItem(RadioGroup* group, int index)
    {
        // findChildren lists the buttons in the order they were created, which is taken to be the
        // order of the items. The index is not checked, so it must name an existing item.
        auto buttons = group->findChildren<QAbstractButton*>();
        QTest::mouseClick(buttons[index], Qt::LeftButton, {}, QPoint(6, buttons[index]->height() / 2));
    }
};

TEST_F(ReferencePitchTest, A4AndTheTonesFollowTheReference)
{
    EXPECT_EQ(form->ReferencePitch(), 440);
    form->SetReferencePitch(442);
    EXPECT_EQ(form->ReferencePitch(), 442);
    EXPECT_EQ(form->Edit_fTone->text(), "442.000") << "the panel's A4 is shown anew at once";

    // Worked out by hand: C5 is three equal semitones above A4, or 6/5 of it in just intonation.
    ClickItem(form->RadioGroup_PName, 6);  // C
    // Index 3 is octave 5, so the list starts at octave 2 and the A4 shown at first is index 2.
    ClickItem(form->RadioGroup_Octave, 3);  // 5
    EXPECT_EQ(form->Edit_fTone->text(), "525.630");  // 442 · 2^(3/12) = 525.6295
    ClickItem(form->RadioGroup_Pitch, 1);
    EXPECT_EQ(form->Edit_fTone->text(), "530.400");  // 442 · 6/5
    // The unit changes only how the tone is shown: 530.4 Hz reads 0.530400 in kHz.
    Pick(form->ComboBox_fTone_Unit, 1);
    EXPECT_EQ(form->Edit_fTone->text(), "0.530400");

    // "→" takes the tone as tuned.
    Click(form->SigRow[3].ToneButton);
    // The row receives 530.4 Hz although the panel shows kHz at this point, so the value is passed
    // on and not the text.
    EXPECT_NEAR(form->FreqRow[3].GetValue(), 530.4, 1e-9);
    EXPECT_TRUE(shown.empty());
}

TEST_F(ReferencePitchTest, EveryNoteScalesWithTheReference)
{
    // Taken before any SetReferencePitch, as these tones at 440 Hz are the divisor for every
    // tuning below.
    const auto standard = EveryTone();
    for (int hertz : {415, 442, 443, 466}) {
        SCOPED_TRACE(hertz);
        form->SetReferencePitch(hertz);
        const auto tuned = EveryTone();
        ASSERT_EQ(tuned.size(), standard.size());
        for (const auto& [note, frequency] : standard) {
            // For 442 each ratio must be 442/440 = 1.004545…, whatever the note. A tolerance of
            // 1e-12 leaves no room for a tone rounded to the three decimals shown.
            EXPECT_NEAR(tuned.at(note) / frequency, hertz / 440.0, 1e-12)
                << note[0] << " " << note[1] << " " << note[2] << " " << note[3];
        }
    }
}

TEST_F(ReferencePitchTest, KeptWithinTheRangeAndNamedInTheCaption)
{
    struct Case {
        int asked;
        int kept;
        const char* caption;
        const char* tone;
    };
    // Each limit is tried exactly and one step outside: 414 becomes 415 and 467 becomes 466. The
    // order matters for the last case: 440 follows a tuned reference, so the caption has to lose
    // its addition again.
    const Case cases[] = {
        {442, 442, "音階（A4 = 442 Hz）", "442.000"},
        {415, 415, "音階（A4 = 415 Hz）", "415.000"},
        {414, 415, "音階（A4 = 415 Hz）", "415.000"},
        {0, 415, "音階（A4 = 415 Hz）", "415.000"},
        {-440, 415, "音階（A4 = 415 Hz）", "415.000"},
        {466, 466, "音階（A4 = 466 Hz）", "466.000"},
        {467, 466, "音階（A4 = 466 Hz）", "466.000"},
        {100000, 466, "音階（A4 = 466 Hz）", "466.000"},
        {440, 440, "音階", "440.000"},
    };
    // No control of the layout moves for a longer caption.
    std::map<QString, QRect> places;
    // Widgets without a name all share the empty key and overwrite one another there, which is why
    // the comparison after the loop skips them.
    for (QWidget* control : form->findChildren<QWidget*>()) places[control->objectName()] = control->geometry();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        form->SetReferencePitch(c.asked);
        EXPECT_EQ(form->ReferencePitch(), c.kept);
        EXPECT_EQ(form->GroupBox_Scale->title(), c.caption);
        EXPECT_EQ(form->Edit_fTone->text(), c.tone);
        // The caption fits on the group's frame, clear of its corners.
        const int captionWidth = form->GroupBox_Scale->fontMetrics().horizontalAdvance(c.caption);
        // The group is 177 pixels wide, so the caption must stay under 153.
        EXPECT_LT(captionWidth, form->GroupBox_Scale->width() - 24);
    }
    for (QWidget* control : form->findChildren<QWidget*>()) {
        // The count check keeps operator[] from inserting an empty rectangle for a name that was
        // not recorded, which would then fail the comparison.
        if (!control->objectName().isEmpty() && places.count(control->objectName()) != 0) {
            EXPECT_EQ(control->geometry(), places[control->objectName()]) << control->objectName().toStdString();
        }
    }
    EXPECT_EQ(form->GroupBox_Scale->geometry(), QRect(4, 4, 177, 221));
}

TEST_F(ReferencePitchTest, EveryWindowStartsAt440)
{
    // Set to something other than 440 first, so that a reference kept outside the window would
    // show up in the next one.
    form->SetReferencePitch(443);
    delete form;
    // The new window takes the place of the deleted one in the fixture's pointer, which TearDown
    // and the helpers go on using.
    form = new TForm1;
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    EXPECT_EQ(form->ReferencePitch(), 440);
    EXPECT_EQ(form->GroupBox_Scale->title(), "音階");
    EXPECT_EQ(form->Edit_fTone->text(), "440.000");
}

}  // namespace
