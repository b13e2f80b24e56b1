// Our layer over Qt's widgets: tags, the exit and key-press events, change
// and click events, the message-box seam and the boxes themselves, on real
// widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "ControlEvents.h"
#include "Controls.h"
#include "MessageBox.h"
#include "Tags.h"

namespace {

// Drives real widgets with simulated keys, mouse clicks and programmatic changes, and checks what
// the callbacks registered on them receive. The widget tests share a fixture whose window is shown
// and active before the test body runs, because focus changes and their events depend on an active
// window. The message-box tests need no window: one installs a recording handler in place of the
// box, the others let the real modal box open and inspect it from a timer that fires inside the
// box's own event loop.
class Controls : public testing::Test {
protected:
    void SetUp() override
    {
        window.resize(400, 300);
        window.show();
        window.activateWindow();
        // A fatal failure here makes the test body not run, so no focus check runs against a
        // window that never became active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // Parent of the controls that the tests create with new. Qt deletes them with it, so the tests
    // don't.
    QWidget window;
};

TEST_F(Controls, TagsDefaultToZero)
{
    auto* edit = new QLineEdit(&window);
    EXPECT_EQ(GetTag(edit), 0);
    SetTag(edit, 17);
    EXPECT_EQ(GetTag(edit), 17);
}

TEST_F(Controls, ExitOnFocusLossToAnotherControlOnly)
{
    auto* edit = new QLineEdit(&window);
    auto* other = new QLineEdit(&window);
    // The window has no layout, so without the move both edits would lie on top of each other at
    // the origin.
    other->move(0, 40);
    std::vector<QObject*> exits;
    OnExit(edit, [&](QObject* sender) { exits.push_back(sender); });
    edit->show();
    other->show();

    edit->setFocus(Qt::MouseFocusReason);
    // Qt's tab order follows creation order here, so Tab goes from edit to other.
    QTest::keyClick(edit, Qt::Key_Tab);  // Tab moves the focus on
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0], edit);
    EXPECT_TRUE(other->hasFocus());

    // This takes the focus from other, which has no callback registered, so the count stays at 1.
    edit->setFocus(Qt::MouseFocusReason);
    QWidget dialog;  // another window becoming active is no exit
    dialog.show();
    // The edit loses the focus here too, but with Qt::ActiveWindowFocusReason. The count must
    // still be the 1 left by Tab.
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    EXPECT_EQ(exits.size(), 1u);
}

TEST_F(Controls, KeyPressSeesEveryCharacterAndTheEditStillGetsIt)
{
    auto* edit = new QLineEdit(&window);
    edit->show();
    edit->setFocus();
    std::vector<char16_t> keys;
    OnKeyPress(edit, [&](QObject* sender, QChar key) {
        EXPECT_EQ(sender, edit);
        keys.push_back(key.unicode());
    });
    QTest::keyClicks(edit, "4.5");
    QTest::keyClick(edit, Qt::Key_Return);
    // Return and the keypad's Enter are different keys to Qt, and both must arrive as kEnterKey.
    QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(edit, Qt::Key_Tab);
    // Three characters, two Enters and one Tab make six entries. The last three insert nothing, so
    // the text stays 4.5.
    EXPECT_EQ(keys, (std::vector<char16_t>{u'4', u'.', u'5', kEnterKey, kEnterKey, kTabKey}));
    EXPECT_EQ(edit->text(), QStringLiteral("4.5"));
}

TEST_F(Controls, PickListChangeComesFromTheUserOnly)
{
    auto* list = MakePickList(&window, QRect(0, 0, 80, 20), {"[Hz]", "[kHz]"});
    list->show();
    EXPECT_EQ(list->currentIndex(), -1) << "nothing selected until the program selects";
    EXPECT_FALSE(list->isEditable());
    int changes = 0;
    OnChange(list, [&](QObject* sender) {
        EXPECT_EQ(sender, list);
        ++changes;
    });
    // Selecting from code moves the index without an event. It also gives the Down key below a
    // known start: from 0 to 1.
    list->setCurrentIndex(0);
    EXPECT_EQ(changes, 0);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(list->currentIndex(), 1);
}

TEST_F(Controls, TrackBarReportsEveryChangeSynchronously)
{
    auto* bar = MakeTrackBar(&window, QRect(0, 0, 141, 20));
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_EQ(bar->pageStep(), 5);
    EXPECT_EQ(bar->tickPosition(), QSlider::TicksBelow);
    EXPECT_EQ(bar->tickInterval(), 1);
    EXPECT_EQ(bar->value(), 0);
    std::vector<int> seen;
    // Unlike the pick list, the bar reports moves made by code as well, so a handler that sets the
    // bar's own value would be called again from within itself.
    OnChange(bar, [&](QObject*) { seen.push_back(bar->value()); });
    bar->setValue(40);
    ASSERT_EQ(seen, std::vector<int>{40}) << "delivered inside the programmatic move";
    bar->setValue(40);
    EXPECT_EQ(seen.size(), 1u) << "no change, no event";
    bar->show();
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_PageUp);
    // One page step of 5 up from 40.
    EXPECT_EQ(seen.back(), 45);
}

TEST_F(Controls, RadioGroupClicksAndIndex)
{
    auto* group = new RadioGroup(&window, QRect(0, 0, 73, 145), "オクターブ", {"8", "7", "6", "5", "4"});
    group->show();
    EXPECT_EQ(group->ItemIndex(), -1);
    int clicks = 0;
    group->OnClick([&](QObject* sender) {
        EXPECT_EQ(sender, group);
        ++clicks;
    });
    // Items are counted from 0 in list order, so index 4 is the button labelled "4" and index 1
    // the one labelled "7".
    group->SetItemIndex(4);
    EXPECT_EQ(group->ItemIndex(), 4);
    EXPECT_EQ(clicks, 0);
    // The buttons come back in child order, which the test relies on being the item order when it
    // clicks buttons[1].
    auto buttons = group->findChildren<QAbstractButton*>();
    ASSERT_EQ(buttons.size(), 5);
    QTest::mouseClick(buttons[1], Qt::LeftButton, {}, QPoint(6, buttons[1]->height() / 2));  // on the indicator
    EXPECT_EQ(group->ItemIndex(), 1);
    EXPECT_EQ(clicks, 1);
}

TEST_F(Controls, ButtonClick)
{
    auto* button = new QPushButton("×", &window);
    button->show();
    QObject* clicked = nullptr;
    OnClick(button, [&](QObject* sender) { clicked = sender; });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicked, button);
}

TEST(MessageBox, SeamRecordsInsteadOfShowing)
{
    std::vector<std::pair<QString, QString>> shown;
    SetMessageBoxHandler([&](const QString& caption, const QString& text) { shown.emplace_back(caption, text); });
    ShowMessage("Caption", "Text");
    // Cleared before the asserts: the handler refers to the local vector, and a fatal assert would
    // leave the test with the handler still installed.
    SetMessageBoxHandler({});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, "Caption");
    EXPECT_EQ(shown[0].second, "Text");
}

// What the user saw of the box that show() put up: its icon, title, text and
// buttons. The user closes it with Escape.
struct SeenBox {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Kept apart from the icon value, because a box can be set to Warning and still have no pixmap
    // to draw.
    bool iconDrawn = false;
    QString title;
    QString text;
    QStringList buttons;
};

// Runs show(), which blocks until the box closes, and returns what the timer saw meanwhile. The
// result is empty if show() returned without a message box having been seen.
std::optional<SeenBox> SeeAndEscape(const std::function<void()>& show)
{
    // A modal widget of another kind would keep show() from ever returning. After 10 seconds it is
    // closed, so that the test fails instead of hanging.
    constexpr int kDeadlineMs = 10000;
    std::optional<SeenBox> seen;
    QElapsedTimer since;
    since.start();
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            // Copied while the box is open, since the box may no longer exist once show() has
            // returned.
            seen = SeenBox{box->icon(), !box->iconPixmap().isNull(), box->windowTitle(), box->text(), {}};
            for (QAbstractButton* button : box->buttons()) seen->buttons << button->text();
            // Escape presses the box's escape button: the only button when there is just OK, and
            // No for the question.
            QTest::keyClick(box, Qt::Key_Escape);
        } else if (modal != nullptr && since.elapsed() > kDeadlineMs) {
            modal->close();  // something else: the check below fails
        }
    });
    // Must be started before show(), because nothing after that call runs until the box is closed.
    look.start(10);
    show();
    return seen;
}

TEST(MessageBox, ErrorsCarryTheWarningIconAndTheirTextAsGiven)
{
    const auto seen = SeeAndEscape([] { ShowMessage("TFrequency::TransStr", "入力された文字列が不正です\n'x' は"); });
    ASSERT_TRUE(seen.has_value()) << "no message box was shown";
    EXPECT_EQ(seen->icon, QMessageBox::Warning);
    EXPECT_TRUE(seen->iconDrawn) << "the style's warning icon is shown";
    EXPECT_EQ(seen->title, "TFrequency::TransStr");
    EXPECT_EQ(seen->text, "入力された文字列が不正です\n'x' は");
    EXPECT_EQ(seen->buttons.size(), 1) << "OK only";
}

TEST(MessageBox, QuestionsKeepTheirOwnIconAndButtons)
{
    // Starts as true, so that false at the end can only have come from AskYesNo.
    bool answer = true;
    const auto seen = SeeAndEscape([&] { answer = AskYesNo("名前を付けて保存の確認", "上書きしますか?"); });
    ASSERT_TRUE(seen.has_value()) << "no question was asked";
    EXPECT_EQ(seen->icon, QMessageBox::Warning);
    EXPECT_EQ(seen->title, "名前を付けて保存の確認");
    EXPECT_EQ(seen->text, "上書きしますか?");
    EXPECT_EQ(seen->buttons, (QStringList{"はい(&Y)", "いいえ(&N)"}));
    EXPECT_FALSE(answer) << "Escape answers no";
}

}  // namespace
