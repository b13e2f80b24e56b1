// Input held back from a window while it is busy, and signals turned into
// calls on the event loop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <signal.h>

#include <memory>
#include <vector>

#include "InputHold.h"
#include "ShutdownSignals.h"

namespace {

// Tests two helpers that put work off to the event loop: InputHold keeps keys and clicks from one
// window until it is released, and ShutdownSignals turns a POSIX signal into a later call. Because
// delivery is deferred, the tests wait with qWaitFor after a release or a raise instead of
// checking at once. Both helpers also have to undo what they installed when they are destroyed, so
// some tests end the helper's scope first and then check what is left.
class InputHoldTest : public testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        edit = new QLineEdit(window.get());
        button = new QPushButton("OK", window.get());
        layout->addWidget(edit);
        layout->addWidget(button);
        other = std::make_unique<QLineEdit>();
        other->show();
        window->show();
        // Activated after the other window has been shown, so that this one ends up with the
        // focus.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(other.get()));
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    /// Lets every posted event be delivered.
    static void Deliver() { QCoreApplication::sendPostedEvents(); }

    std::unique_ptr<QWidget> window;
    // Owned by the window, as the button is. A test may still delete it early, because a QObject
    // takes itself off its parent's list when destroyed.
    QLineEdit* edit = nullptr;
    QPushButton* button = nullptr;
    std::unique_ptr<QLineEdit> other;  // another window
};

TEST_F(InputHoldTest, KeysAndClicksWaitAndArriveInTheirOrder)
{
    QSignalSpy clicks(button, &QPushButton::clicked);
    InputHold hold(window.get());
    edit->setFocus();
    QTest::keyClicks(edit, "44");
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClicks(edit, "0");
    // Flushes posted events first, so the empty text below means held and not merely still queued.
    Deliver();
    EXPECT_EQ(edit->text(), "") << "nothing reaches the window while it is held";
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_GT(hold.Held(), 0u);

    hold.Release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return clicks.count() == 1; }, 5000));
    // The two 4s were typed before the click and the 0 after it, so 440 needs the keys from both
    // sides of the click.
    EXPECT_EQ(edit->text(), "440") << "every key, in its order";

    QTest::keyClicks(edit, "5");
    EXPECT_EQ(edit->text(), "4405") << "after the release, input goes straight through";
}

TEST_F(InputHoldTest, OtherWindowsAreNotHeld)
{
    InputHold hold(window.get());
    // These keys arrive at once, with no release and no wait.
    QTest::keyClicks(other.get(), "abc");
    EXPECT_EQ(other->text(), "abc");
    EXPECT_EQ(hold.Held(), 0u);
}

TEST_F(InputHoldTest, InputForAControlThatWentAwayIsDroppedAndTheRestArrives)
{
    QSignalSpy clicks(button, &QPushButton::clicked);
    InputHold hold(window.get());
    QTest::keyClicks(edit, "12");
    QTest::mouseClick(button, Qt::LeftButton);
    delete edit;  // the sanitizer build sees any delivery to it
    edit = nullptr;
    hold.Release();
    // The click was held behind the keys for the deleted edit, so its arrival shows that the
    // replay got past them.
    EXPECT_TRUE(QTest::qWaitFor([&] { return clicks.count() == 1; }, 5000));
}

TEST_F(InputHoldTest, DestroyedWithoutReleaseDropsWhatItHeld)
{
    {
        InputHold hold(window.get());
        QTest::keyClicks(edit, "12");
    }
    // Had the destructor posted the held keys instead of dropping them, they would arrive here.
    Deliver();
    EXPECT_EQ(edit->text(), "");
    QTest::keyClicks(edit, "3");
    EXPECT_EQ(edit->text(), "3") << "no filter left behind";
}

// Each signal arrives once as a call on the event loop, with its number.
TEST(ShutdownSignals, EachSignalBecomesACallOnTheEventLoop)
{
    // Declared before the object whose callback fills it, so it outlives that object.
    std::vector<int> received;
    ShutdownSignals signals_([&](int signal) { received.push_back(signal); });
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        received.clear();
        ASSERT_EQ(::raise(signal), 0);
        // raise() returns only after the handler has run in this thread, so an empty list shows
        // that the callback was put off.
        EXPECT_TRUE(received.empty()) << "not from inside the handler";
        ASSERT_TRUE(QTest::qWaitFor([&] { return !received.empty(); }, 10000)) << signal;
        EXPECT_EQ(received, std::vector<int>{signal});
    }
}

TEST(ShutdownSignals, ASignalIgnoredAtStartStaysIgnoredAndTheOthersGetTheirDefaultBack)
{
    ::signal(SIGHUP, SIG_IGN);
    std::vector<int> received;
    {
        ShutdownSignals signals_([&](int signal) { received.push_back(signal); });
        ASSERT_EQ(::raise(SIGHUP), 0);  // as under nohup: nothing happens
        ASSERT_EQ(::raise(SIGTERM), 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !received.empty(); }, 10000));
        // Gives a call for SIGHUP, were there one, the chance to arrive before the list is
        // compared.
        QCoreApplication::processEvents();
        EXPECT_EQ(received, std::vector<int>{SIGTERM});
    }
    // Passing a null new action below only reads the current dispositions, after the object's
    // destructor has run.
    struct sigaction hup {}, term {};
    ::sigaction(SIGHUP, nullptr, &hup);
    ::sigaction(SIGTERM, nullptr, &term);
    EXPECT_EQ(hup.sa_handler, SIG_IGN);
    EXPECT_EQ(term.sa_handler, SIG_DFL);
    ::signal(SIGHUP, SIG_DFL);
}

}  // namespace
