// The frequency and amplitude fields on real widgets: typed texts in every
// unit, unit switches, displays, bar positions, the bar guard and the message
// boxes (recorded through the seam).
#include <gtest/gtest.h>

#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <QWidget>

#include <cmath>
#include <utility>
#include <vector>

#include "Controls.h"
#include "MessageBox.h"
#include "SpokenControls.h"
#include "TAmplitude.h"
#include "TFrequency.h"

namespace {

using Shown = std::vector<std::pair<QString, QString>>;

// Stands in for real message boxes: while one lives, a caption and text passed to the handler land
// in shown, in order, so a test can count and read them.
class Recorder {
public:
    Recorder()
    {
        // The handler keeps a pointer to this object, so the recorder must stay at one address for
        // as long as it is installed.
        SetMessageBoxHandler([this](const QString& caption, const QString& text) { shown.emplace_back(caption, text); });
    }
    // An empty handler replaces the one above, so that no later message is written into a
    // destroyed recorder.
    ~Recorder() { SetMessageBoxHandler({}); }
    Shown shown;
};

const QString kBadNumber = QStringLiteral("入力された文字列が不正です\n'%1' は浮動小数点数ではありません");

// The test plays the form's part: it sets the widgets, then calls TransStr to parse or Display to
// redraw, since nothing here connects the widgets' signals to the field.
class FrequencyField : public testing::Test {
protected:
    FrequencyField()
    {
        field.Edit = new QLineEdit(&window);
        field.UnitBox = MakePickList(&window, QRect(70, 0, 49, 20), {"[Hz]", "[kHz]"});
        field.UnitBox->setCurrentIndex(0);
    }
    // Only fills in the widgets. The field's value stays as it was until TransStr is called.
    void Type(const QString& text, int unit)
    {
        field.UnitBox->setCurrentIndex(unit);
        field.Edit->setText(text);
    }
    // Declared first and so destroyed last: the window owns the edit as a child widget, and the
    // field's pointer to it stays valid for the field's whole life.
    QWidget window;
    TFrequency field;
    Recorder messages;
};

// TransStr returns 0 for a number and -1 for blank text, stores the value in hertz, and rewrites
// the edit with three decimals in Hz or six in kHz.
TEST_F(FrequencyField, TypedTexts)
{
    struct Case {
        const char* text;
        int unit;
        int result;
        double value;
        const char* shown;
    };
    // Zero and negative numbers are accepted and kept, yet the edit goes blank. A tiny positive
    // one still shows digits: 0.0000004 kHz is 0.0004 Hz and reads 0.000000. For the ties,
    // 440.0625 lies midway between 440.062 and 440.063, and the even last digit wins.
    const Case cases[] = {
        {"440", 0, 0, 440.0, "440.000"},        {"0.44", 1, 0, 440.0, "0.440000"},
        {"1e3", 0, 0, 1000.0, "1000.000"},      {"1E+3", 0, 0, 1000.0, "1000.000"},
        {"  12.5 ", 0, 0, 12.5, "12.500"},      {"", 0, -1, -1.0, ""},
        {"", 1, -1, -1.0, ""},                  {"0", 0, 0, 0.0, ""},
        {"-5", 0, 0, -5.0, ""},                 {"440.0004", 0, 0, 440.0004, "440.000"},
        {"2.5", 1, 0, 2500.0, "2.500000"},      {"0.0000004", 1, 0, 0.0004, "0.000000"},
        // Exact ties are rounded as printf rounds them (to even), not away from zero.
        {"440.0625", 0, 0, 440.0625, "440.062"}, {"440.1875", 0, 0, 440.1875, "440.188"},
        {"0.0000005", 1, 0, 0.0005, "0.000000"},
        // Typed in full width, as an input method gives it: shown in ASCII.
        {"４４０", 0, 0, 440.0, "440.000"},     {"０．４４", 1, 0, 440.0, "0.440000"},
        {"　１２．５　", 0, 0, 12.5, "12.500"}, {"１ｅ３", 0, 0, 1000.0, "1000.000"},
        {"－５", 0, 0, -5.0, ""},
    };
    for (const Case& c : cases) {
        Type(QString::fromUtf8(c.text), c.unit);
        EXPECT_EQ(field.TransStr(), c.result) << c.text;
        EXPECT_DOUBLE_EQ(field.GetValue(), c.value) << c.text;
        EXPECT_EQ(field.Edit->text(), QString::fromUtf8(c.shown)) << c.text;
    }
    // Blank text also returns -1, but without a message, unlike text that is no number.
    EXPECT_TRUE(messages.shown.empty());
}

// The field starts from 440 on both rounds, so the -1 and the empty edit can only come from the
// rejection, not from an earlier state.
TEST_F(FrequencyField, RejectedTextShowsItsMessageAndEmptiesTheRow)
{
    for (int unit : {0, 1}) {
        field.SetValue(440.0);
        Type("abc", unit);
        EXPECT_EQ(field.TransStr(), -1);
        EXPECT_EQ(field.GetValue(), -1.0);
        EXPECT_EQ(field.Edit->text(), "");
    }
    // A fatal check, because the lines below index into the list.
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].first, "TFrequency::TransStr");
    EXPECT_EQ(messages.shown[0].second, kBadNumber.arg("abc"));
}

// The message must quote the original text, not a trimmed, narrowed or converted form of it. The
// range check applies after the unit: 1e306 kHz would be 1e309 Hz, beyond the largest double of
// about 1.8e308.
TEST_F(FrequencyField, RejectionsNameTheTextAsTyped)
{
    // The NUL is added as a QChar because the digits after it would join an escape written inside
    // the literal: \034 is a single octal character.
    const QString withNul = QStringLiteral("12") + QChar(u'\0') + QStringLiteral("34 Hz");
    struct Case {
        QString text;
        int unit;
    };
    const Case cases[] = {
        {"1e306", 1},  // finite as typed, no double once in hertz
        {"-1e306", 1},
        {withNul, 0},  // pasted with a NUL inside: the message keeps all of it
        {"４４０ｋ", 0},  // full width, quoted as typed
        {"ー４４０", 0},  // the kana long-vowel mark is no minus sign
    };
    for (const Case& c : cases) {
        // Cleared so that the count of one below belongs to this case alone.
        messages.shown.clear();
        field.SetValue(440.0);
        Type(c.text, c.unit);
        EXPECT_EQ(field.TransStr(), -1);
        EXPECT_EQ(field.GetValue(), -1.0);
        EXPECT_EQ(field.Edit->text(), "") << "nothing shown that the user did not type";
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].second, kBadNumber.arg(c.text));
    }
    Type("1e306", 0);
    EXPECT_EQ(field.TransStr(), 0) << "in hertz the same text is a number";
}

// Display formats the stored value and does not read the edit, so going to kHz and back loses
// nothing and 440.0 can be compared exactly.
TEST_F(FrequencyField, UnitSwitchOnlyRedisplays)
{
    field.SetValue(440.0);
    EXPECT_EQ(field.Edit->text(), "440.000");
    field.UnitBox->setCurrentIndex(1);
    field.Display();
    EXPECT_EQ(field.Edit->text(), "0.440000");
    EXPECT_EQ(field.GetValue(), 440.0);
    field.UnitBox->setCurrentIndex(0);
    field.Display();
    EXPECT_EQ(field.Edit->text(), "440.000");
    // QComboBox uses index -1 for no selection.
    field.UnitBox->setCurrentIndex(-1);
    field.Display();
    EXPECT_EQ(field.Edit->text(), "440.000") << "no unit selected means hertz";
}

// TransStr replaces what it has read with the rounded display, so a second call can give another
// value: 440.0004 is stored, 440.000 is shown, and that is what the next call reads.
TEST_F(FrequencyField, TheDisplayedValueIsWhatTheNextParseReads)
{
    Type("440.0004", 0);
    field.TransStr();
    EXPECT_EQ(field.GetValue(), 440.0004);
    field.TransStr();
    EXPECT_EQ(field.GetValue(), 440.0);
}

// Unlike the frequency fixture, this one connects a signal: changes of the bar reach BarChanged,
// whether they come from a key or from the field itself. The field has to tell the two apart.
class AmplitudeField : public testing::Test {
protected:
    AmplitudeField()
    {
        field.Edit = new QLineEdit(&window);
        field.UnitBox = MakePickList(&window, QRect(70, 0, 41, 20), {"なし", "[%]", "[dB]"});
        field.UnitBox->setCurrentIndex(0);
        field.Bar = MakeTrackBar(&window, QRect(0, 30, 141, 20));
        OnChange(field.Bar, [this](QObject*) { field.BarChanged(); });
        // The bar can take the keyboard focus only in a window that is shown.
        window.show();
    }
    void Type(const QString& text, int unit)
    {
        field.UnitBox->setCurrentIndex(unit);
        field.Edit->setText(text);
    }
    // Redraws the stored value in the new unit without parsing the edit, where Type leaves both
    // value and display alone.
    void SwitchUnit(int unit)
    {
        field.UnitBox->setCurrentIndex(unit);
        field.Display();
    }
    // A move by the user: the bar takes the keyboard focus and gets a key.
    void UserMovesBar(Qt::Key key)
    {
        field.Bar->setFocus();
        QTest::keyClick(field.Bar, key);
    }
    QWidget window;
    TAmplitude field;
    Recorder messages;
};

// Checks the ratio, the text and the bar together after one parse. Ratios above 1 are cut to 1;
// negative ones keep their value but show an empty edit and a bar at 0.
TEST_F(AmplitudeField, TypedTextsInEveryUnit)
{
    struct Case {
        const char* text;
        int unit;
        int result;
        double value;
        const char* shown;
        int bar;
    };
    // Decibels convert as 10^(dB/20), so -4 gives 10^-0.2. The bar rounds a ratio, 0.005 being 0.5
    // of a step and landing on 1, but drops the fraction in dB: its 100 steps span 300 dB, so -4
    // is at 296/3 = 98.67 and lands on 98.
    const Case cases[] = {
        {"0.5", 0, 0, 0.5, "0.5000000", 50},     {"1.7", 0, 0, 1.0, "1.0000000", 100},
        {"0", 0, 0, 0.0, "0.0000000", 0},        {"-0.3", 0, 0, -0.3, "", 0},
        {"0.123", 0, 0, 0.123, "0.1230000", 12}, {"0.005", 0, 0, 0.005, "0.0050000", 1},
        {"50", 1, 0, 0.5, "50.00000", 50},       {"150", 1, 0, 1.0, "100.00000", 100},
        {"-20", 1, 0, -0.2, "", 0},              {"12.345", 1, 0, 0.12345, "12.34500", 12},
        {"-4", 2, 0, std::pow(10.0, -0.2), "-4.000", 98},
        {"-20", 2, 0, 0.1, "-20.000", 93},       {"6", 2, 0, 1.0, "0.000", 100},
        {"0", 2, 0, 1.0, "0.000", 100},          {"-299.999", 2, 0, std::pow(10.0, -14.99995), "-299.999", 0},
        // The display's floor: what a ratio of 0 shows reads back as 0.
        {"-300", 2, 0, 0.0, "-300.000", 0},      {"-400", 2, 0, 0.0, "-300.000", 0},
        {"-0", 0, 0, 0.0, "-0.0000000", 0},
        {"", 0, -1, -1.0, "", 0},                {"", 1, -1, -1.0, "", 0},
        {"", 2, -1, -1.0, "", 0},
        // Full width and the minus sign, as input methods give them.
        {"０．５", 0, 0, 0.5, "0.5000000", 50},  {"１２．３４５", 1, 0, 0.12345, "12.34500", 12},
        {"−２０", 2, 0, 0.1, "-20.000", 93},     {"－４", 2, 0, std::pow(10.0, -0.2), "-4.000", 98},
    };
    for (const Case& c : cases) {
        // This is drawn in the previous case's unit. In dB, 0.77 is about -2.27 and puts the bar
        // at 99, which no case expects either.
        field.SetValue(0.77);  // a bar away from every expected position
        Type(QString::fromUtf8(c.text), c.unit);
        EXPECT_EQ(field.TransStr(), c.result) << c.text;
        EXPECT_NEAR(field.GetValue(), c.value, 1e-15) << c.text;
        EXPECT_EQ(field.Edit->text(), QString::fromUtf8(c.shown)) << c.text << " unit " << c.unit;
        EXPECT_EQ(field.Bar->value(), c.bar) << c.text << " unit " << c.unit;
    }
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(AmplitudeField, RejectedTextInEveryUnit)
{
    for (int unit : {0, 1, 2}) {
        // The unit is still the previous round's here, ratio or percent, so the bar stands at 50
        // and the 0 below shows that the rejection moved it.
        field.SetValue(0.5);
        Type("1O", unit);  // a letter O for a zero
        EXPECT_EQ(field.TransStr(), -1);
        EXPECT_EQ(field.GetValue(), -1.0);
        EXPECT_EQ(field.Edit->text(), "");
        EXPECT_EQ(field.Bar->value(), 0);
    }
    ASSERT_EQ(messages.shown.size(), 3u);
    for (const auto& [caption, text] : messages.shown) {
        EXPECT_EQ(caption, "TAmplitude::TransStr");
        EXPECT_EQ(text, kBadNumber.arg("1O"));
    }
}

// Zero has no logarithm, so the display stops at -300. Reading that back by the plain formula
// would give 10^-15; the parse has to return exactly 0 or a silent row would turn into a faint
// signal.
TEST_F(AmplitudeField, ASilentRowStaysSilentThroughTheDecibelDisplay)
{
    // 0 shown in dB, then read back as the settings are collected.
    SwitchUnit(0);
    Type("0", 0);
    ASSERT_EQ(field.TransStr(), 0);
    SwitchUnit(2);
    EXPECT_EQ(field.Edit->text(), "-300.000");
    EXPECT_EQ(field.TransStr(), 0);
    EXPECT_EQ(field.GetValue(), 0.0);
}

TEST_F(AmplitudeField, UnitSwitchesKeepTheValue)
{
    struct Case {
        double value;
        int unit;
        const char* shown;
        int bar;
    };
    // 0.5 is -6.0206 dB, shown as -6.021, with the bar at 293.98/3 = 97.99 and so on 97. 1e-16
    // would be -320 dB and shows the floor of -300, but the stored value stays 1e-16.
    const Case cases[] = {
        {0.5, 2, "-6.021", 97}, {0.5, 1, "50.00000", 50}, {0.5, 0, "0.5000000", 50},
        {0.8, 2, "-1.938", 99}, {1.0, 2, "0.000", 100},   {1e-16, 2, "-300.000", 0},
        {0.0, 2, "-300.000", 0}, {1.0, 1, "100.00000", 100},
    };
    for (const Case& c : cases) {
        SwitchUnit(0);
        field.SetValue(c.value);
        SwitchUnit(c.unit);
        // Exact equality: a switch that took its value from the rounded text would fail for 0.8 in
        // dB.
        EXPECT_EQ(field.GetValue(), c.value);
        EXPECT_EQ(field.Edit->text(), c.shown) << c.value << " unit " << c.unit;
        EXPECT_EQ(field.Bar->value(), c.bar) << c.value << " unit " << c.unit;
    }
    // The last case left the unit at percent, so this puts the bar at 25 before the unit is
    // deselected.
    field.SetValue(0.25);
    SwitchUnit(-1);
    EXPECT_EQ(field.Edit->text(), "0.250") << "no unit: the plain number";
    EXPECT_EQ(field.Bar->value(), 25) << "and the bar is not touched";
}

TEST_F(AmplitudeField, UserMovesOfTheBarSetTheValue)
{
    struct Case {
        int unit;
        int position;
        double value;
        const char* shown;
    };
    // In dB, position p stands for 3p - 300, so 90 is -30 dB and the ratio is 10^(-30/20) =
    // 10^-1.5.
    const Case cases[] = {
        {0, 37, 0.37, "0.3700000"},
        {1, 37, 0.37, "37.00000"},
        {2, 90, std::pow(10.0, -1.5), "-30.000"},
        {2, 0, 1e-15, "-300.000"},
        {2, 100, 1.0, "0.000"},
    };
    for (const Case& c : cases) {
        SwitchUnit(c.unit);
        // One step short, then the user's own step onto the position.
        const bool fromBelow = c.position > 0;
        // Position 0 has no neighbour below, so it is approached from 1 with the left key; the
        // others come from one below with the right key.
        field.Bar->setValue(fromBelow ? c.position - 1 : c.position + 1);
        UserMovesBar(fromBelow ? Qt::Key_Right : Qt::Key_Left);
        EXPECT_EQ(field.Bar->value(), c.position);
        EXPECT_NEAR(field.GetValue(), c.value, 1e-15) << c.position;
        EXPECT_EQ(field.Edit->text(), c.shown) << c.position;
    }
}

// A screen reader hears the bar as the figure the edit shows, in its unit,
// and the unit list by its purpose with its unit as the value.
TEST_F(AmplitudeField, TheBarReadsAsTheRowShowsIt)
{
    // The reading is asked for through a function because its figure, unit and range change with
    // the unit box while the bar stays the same widget.
    SetSpokenScale(field.Bar, [this] { return field.BarReading(); });
    SetSpokenName(field.UnitBox, "振幅の単位");
    struct Case {
        int unit;
        int position;
        const char* spoken;
        const char* described;
        double lowest, highest, step;
    };
    const Case cases[] = {
        {0, 37, "0.37", "単位 なし", 0.0, 1.0, 0.01},
        {1, 37, "37 %", "単位 %", 0.0, 100.0, 1.0},
        {2, 90, "-30 dB", "単位 dB", -300.0, 0.0, 3.0},
        {2, 0, "-300 dB", "単位 dB", -300.0, 0.0, 3.0},
        {2, 100, "0 dB", "単位 dB", -300.0, 0.0, 3.0},
    };
    for (const Case& c : cases) {
        SwitchUnit(c.unit);
        const bool fromBelow = c.position > 0;
        field.Bar->setValue(fromBelow ? c.position - 1 : c.position + 1);
        UserMovesBar(fromBelow ? Qt::Key_Right : Qt::Key_Left);
        QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(field.Bar);
        // The numeric checks below go through this interface, so the test stops here if the bar
        // offers none.
        ASSERT_NE(bar->valueInterface(), nullptr);
        EXPECT_EQ(bar->text(QAccessible::Value), c.spoken);
        EXPECT_EQ(bar->text(QAccessible::Description), c.described);
        // Ties the spoken number to the edit: a bar at 37 shows 0.3700000 and reads as 0.37.
        EXPECT_DOUBLE_EQ(bar->valueInterface()->currentValue().toDouble(), field.Edit->text().toDouble()) << c.spoken;
        EXPECT_DOUBLE_EQ(bar->valueInterface()->minimumValue().toDouble(), c.lowest);
        EXPECT_DOUBLE_EQ(bar->valueInterface()->maximumValue().toDouble(), c.highest);
        EXPECT_DOUBLE_EQ(bar->valueInterface()->minimumStepSize().toDouble(), c.step);
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(field.UnitBox);
        EXPECT_EQ(list->text(QAccessible::Name), "振幅の単位");
        EXPECT_EQ(list->text(QAccessible::Value), field.UnitBox->currentText());
    }
    // A figure set by the reader moves the bar to the nearest step, and the row follows.
    QAccessible::queryAccessibleInterface(field.Bar)->valueInterface()->setCurrentValue(-31.0);
    // The loop ended in dB, where -31 lies at 269/3 = 89.67 steps. It goes to the nearest, 90, and
    // the edit shows that step's -30 instead of the -31 asked for.
    EXPECT_EQ(field.Bar->value(), 90);
    EXPECT_EQ(field.Edit->text(), "-30.000");
}

// The hard cases are those where the field sets the bar to the position it already has. QSlider
// then emits no change signal, so a guard that waited for one would stay up and swallow the user's
// next move.
TEST_F(AmplitudeField, ProgramMovesNeverChangeTheValueButTheNextUserMoveDoes)
{
    SwitchUnit(0);
    field.Edit->setText("0.123");
    field.TransStr();
    EXPECT_EQ(field.Bar->value(), 12);
    // Had the bar's move been taken as input, position 12 would have turned the value into 0.12.
    EXPECT_EQ(field.GetValue(), 0.123) << "the program's own move of the bar is ignored";

    // A typed value that leaves the bar where it was.
    field.Edit->setText("0.121");
    field.TransStr();
    EXPECT_EQ(field.Bar->value(), 12);
    UserMovesBar(Qt::Key_Right);
    // The value comes from the new position, 13, and is not a step added to 0.121.
    EXPECT_DOUBLE_EQ(field.GetValue(), 0.13) << "the very next user move counts";

    // A unit switch that does not move the bar.
    field.SetValue(0.5);
    SwitchUnit(1);
    // 0.5 and 50 % share position 50, so the switch redraws the text alone.
    EXPECT_EQ(field.Bar->value(), 50);
    UserMovesBar(Qt::Key_Left);
    EXPECT_DOUBLE_EQ(field.GetValue(), 0.49);

    // Erasing a row whose bar is already at 0.
    SwitchUnit(0);
    field.SetValue(0.0);
    // Zero and the empty row both put the bar at 0, and one key press must bring the erased row
    // back to a value.
    field.SetValue(TAmplitude::kEmpty);
    EXPECT_EQ(field.Bar->value(), 0);
    UserMovesBar(Qt::Key_Right);
    EXPECT_DOUBLE_EQ(field.GetValue(), 0.01);
}

// Erasing leaves -1 in GetValue, as blank or rejected text does, while full level puts the bar at
// 100 in all three units.
TEST_F(AmplitudeField, UnityAndErase)
{
    const std::pair<int, const char*> units[] = {{0, "1.0000000"}, {1, "100.00000"}, {2, "0.000"}};
    for (const auto& [unit, shown] : units) {
        SwitchUnit(unit);
        field.SetValue(1.0);
        EXPECT_EQ(field.Edit->text(), shown);
        EXPECT_EQ(field.Bar->value(), 100);
        field.SetValue(TAmplitude::kEmpty);
        EXPECT_EQ(field.Edit->text(), "");
        EXPECT_EQ(field.Bar->value(), 0);
        EXPECT_EQ(field.GetValue(), -1.0);
    }
}

}  // namespace
