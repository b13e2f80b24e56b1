// The keyboard on the real window: tab stops, arrow keys in the radio groups
// and the media player, Enter on push buttons, and the mouse wheel over bars.
#include <QApplication>
#include <QRadioButton>
#include <QWheelEvent>

#include "Controls.h"
#include "WindowFixture.h"

namespace {

// Drives the real window with synthetic key and wheel events, then compares keyboard focus, field
// texts and message boxes with expected values. The main test runs a table of key sequences
// against a newly built window per entry. Press sends a sequence to whatever holds the focus, and
// Describe turns the final focus into a string the table can hold. Two further tests cover Enter
// on push buttons and the wheel over a bar, where focus must be set first because it decides the
// outcome.
struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

// A focused control by name; a button without a name by its group and text.
QString Describe(const QWidget* widget)
{
    // A lost focus becomes a readable mismatch in the test output instead of a null dereference.
    if (widget == nullptr) return "(none)";
    if (!widget->objectName().isEmpty()) {
        // The player's buttons have short names such as "stop", so the player's own name goes in
        // front: "MediaPlayer1/stop".
        return widget->parentWidget() != nullptr && widget->parentWidget()->objectName() == "MediaPlayer1"
                   ? "MediaPlayer1/" + widget->objectName()
                   : widget->objectName();
    }
    // Radio buttons reach this point when they have no object name. Group and text identify them,
    // as in "RadioGroup_Octave/4".
    const auto* button = qobject_cast<const QAbstractButton*>(widget);
    return widget->parentWidget()->objectName() + "/" + (button != nullptr ? button->text() : QString("?"));
}

class KeyboardTest : public WindowTest {
protected:
    void Press(const std::vector<Key>& keys)
    {
        // The focus is looked up again for each key, because a Tab or arrow earlier in the
        // sequence may have moved it.
        for (const Key& key : keys) QTest::keyClick(QApplication::focusWidget(), key.key, key.modifiers);
    }
    static void FocusOn(QWidget* widget)
    {
        widget->setFocus(Qt::OtherFocusReason);
        // ASSERT_TRUE needs a function returning void. A failure here leaves this helper but does
        // not stop the calling test.
        ASSERT_TRUE(widget->hasFocus());
    }
    QWidget* PlayerButton(MediaPlayer::MPBtnType button) const { return form->MediaPlayer1->Button(button); }
};

TEST_F(KeyboardTest, KeySequences)
{
    struct Case {
        const char* what;
        // Takes the form as an argument because the table is built before the loop replaces the
        // window; a widget pointer stored here would belong to the old one.
        std::function<QWidget*(TForm1*)> start;  // where the focus is first; nullptr: where the window put it
        std::vector<Key> keys;
        const char* focused;  // where it is afterwards
        const char* tone;     // the scale panel's tone afterwards
        int messages = 0;     // boxes shown
    };
    // The lists run downwards in pitch, so Down from A gives G, 440 · 2^(-2/12) = 391.995, and Up
    // gives B. Five Downs from A reach C, which just intonation puts at 440 · 3/5 = 264. In the
    // player, two Rights or one Left from play both end on stop, as in a ring of three.
    const Case cases[] = {
        {"each group one stop on its selected item; Space keeps the note", nullptr,
         {{Qt::Key_Space}, {Qt::Key_Tab}, {Qt::Key_Tab}, {Qt::Key_Space}}, "RadioGroup_Octave/4", "440.000"},
        {"down selects the next note", nullptr, {{Qt::Key_Down}}, "RadioGroup_PName/G", "391.995"},
        {"up selects the previous note", nullptr, {{Qt::Key_Up}}, "RadioGroup_PName/B", "493.883"},
        {"up from the first item wraps to the last", nullptr, {{Qt::Key_Up}, {Qt::Key_Up}}, "RadioGroup_PName/C",
         "261.626"},
        {"right in the accidentals", nullptr, {{Qt::Key_Tab}, {Qt::Key_Right}}, "RadioGroup_Key/♭", "415.305"},
        {"up an octave", nullptr, {{Qt::Key_Tab}, {Qt::Key_Tab}, {Qt::Key_Up}}, "RadioGroup_Octave/5", "880.000"},
        {"Shift+Tab comes back to the selected item", nullptr,
         {{Qt::Key_Down}, {Qt::Key_Tab}, {Qt::Key_Backtab, Qt::ShiftModifier}}, "RadioGroup_PName/G", "391.995"},
        {"temperament by arrow, then C in just intonation", nullptr,
         {{Qt::Key_Down}, {Qt::Key_Down}, {Qt::Key_Down}, {Qt::Key_Down}, {Qt::Key_Down},
          {Qt::Key_Tab}, {Qt::Key_Tab}, {Qt::Key_Tab}, {Qt::Key_Right}},
         "RadioGroup_Pitch/純正律", "264.000"},
        {"the player is one stop: arrows move, Enter presses stop",
         [](TForm1* f) { return f->MediaPlayer1->Button(MediaPlayer::btPlay); },
         {{Qt::Key_Right}, {Qt::Key_Right}, {Qt::Key_Return}}, "MediaPlayer1/stop", "440.000", 1},
        {"the player's arrows wrap around", [](TForm1* f) { return f->MediaPlayer1->Button(MediaPlayer::btPlay); },
         {{Qt::Key_Left}}, "MediaPlayer1/stop", "440.000"},
        {"Tab leaves the player for the save button",
         [](TForm1* f) { return f->MediaPlayer1->Button(MediaPlayer::btPlay); }, {{Qt::Key_Tab}},
         "Button_SavetoFile", "440.000"},
        {"Shift+Tab from the save button lands on the player's current button",
         [](TForm1* f) { return f->MediaPlayer1->Button(MediaPlayer::btPause); },
         {{Qt::Key_Tab}, {Qt::Key_Backtab, Qt::ShiftModifier}}, "MediaPlayer1/pause", "440.000"},
        {"Space presses the focused player button",
         [](TForm1* f) { return f->MediaPlayer1->Button(MediaPlayer::btPause); }, {{Qt::Key_Space}},
         "MediaPlayer1/pause", "440.000", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture has already built a window for this test, so it is torn down before SetUp
        // builds the next; the last one is left for the framework's own TearDown.
        TearDown();  // a fresh window for every sequence
        SetUp();
        shown.clear();
        // An empty function tests as false, and the sequence then starts from the window's initial
        // focus, the selected note.
        if (c.start) FocusOn(c.start(form));
        Press(c.keys);
        EXPECT_EQ(Describe(QApplication::focusWidget()), QString::fromUtf8(c.focused));
        EXPECT_EQ(form->Edit_fTone->text(), c.tone);
        EXPECT_EQ(static_cast<int>(shown.size()), c.messages);
        for (const auto& [caption, text] : shown) EXPECT_EQ(text, "MCI デバイスがありません");
    }
}

TEST_F(KeyboardTest, EnterPressesTheFocusedPushButton)
{
    for (Qt::Key enter : {Qt::Key_Return, Qt::Key_Enter}) {
        // Emptied on both passes, so the second key cannot pass on the value the first one left.
        form->AmpRow[1].SetValue(TAmplitude::kEmpty);
        FocusOn(form->SigRow[1].AmpUnity);
        QTest::keyClick(form->SigRow[1].AmpUnity, enter, enter == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        EXPECT_EQ(form->SigRow[1].AmpEdit->text(), "1.0000000");
    }
    TypeInto(form->SigRow[1].FreqEdit, "440");
    FocusOn(form->Button_FreqClear);
    QTest::keyClick(form->Button_FreqClear, Qt::Key_Return);
    EXPECT_EQ(form->SigRow[1].FreqEdit->text(), "") << "全消去 by Enter";
}

TEST_F(KeyboardTest, TheWheelMovesOnlyTheFocusedBar)
{
    QSlider* bar = form->SigRow[1].AmpBar;
    auto wheel = [bar] {
        // An angle delta of 120 is one notch of an ordinary wheel.
        QWheelEvent event(QPointF(70, 10), bar->mapToGlobal(QPointF(70, 10)), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // Delivered straight to the bar whether or not it has the focus, so ignoring the event is
        // the bar's own decision.
        QApplication::sendEvent(bar, &event);
    };
    TypeOnly(form->SigRow[2].AmpEdit, "0.3");  // typing elsewhere, not yet committed
    wheel();
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(form->SigRow[1].AmpEdit->text(), "") << "a wheel passing over changes nothing";
    // Still the raw text: had the wheel taken the focus away, leaving the edit would have stored
    // the value and shown it with seven decimals.
    EXPECT_EQ(form->SigRow[2].AmpEdit->text(), "0.3");

    FocusOn(bar);
    wheel();
    EXPECT_GT(bar->value(), 0) << "the focused bar follows the wheel";
}

}  // namespace
