// Saves and previews render off the window's thread: the window goes on
// painting and answering, what the user does meanwhile waits for the render
// and then happens in its order, and a close cancels the render.
#include <QElapsedTimer>
#include <QTimer>

#include <filesystem>

#include "BackgroundRender.h"
#include "ProgressObservers.h"
#include "PlaybackFixture.h"

namespace {

class BackgroundRenderTest : public PlaybackTest {
protected:
    void SetUp() override
    {
        PlaybackTest::SetUp();
        // Nothing in this test acts on the dialog: it stays away. The render
        // waits at its first report until the test opens the gate.
        SetProgressTiming({60000, 30, &gate});
    }
    void TearDown() override
    {
        SetProgressTiming({});
        PlaybackTest::TearDown();
    }
    void EnterLongSound()
    {
        EnterRow(1, "440", "1");
        Pick(form->ComboBox_fSamp, form->ComboBox_fSamp->findText("48000"));
        TypeInto(form->Edit_LDisp, "60");
    }
    ReportGate gate;
    void WaitForTheRender()
    {
        gate.Open();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !form->Rendering(); }, kRenderDeadlineMs));
    }
};

TEST_F(BackgroundRenderTest, TheWindowAnswersWhileInputWaitsForTheRender)
{
    EnterLongSound();
    dialogAnswer = QString::fromStdString(dir.Path("long.wav").string());
    QTest::mouseClick(form->Button_SavetoFile, Qt::LeftButton);
    ASSERT_TRUE(form->Rendering()) << "the click returned with the render running";

    // The event loop runs: a timer fires and the window repaints.
    bool timerRan = false;
    QTimer::singleShot(0, [&] { timerRan = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return timerRan; }, 5000));
    EXPECT_TRUE(form->Rendering());

    // What the user types meanwhile, and play pressed with Enter, wait.
    const QString before = form->Edit_LDisp->text();
    form->Edit_LDisp->setFocus();
    form->Edit_LDisp->selectAll();
    QTest::keyClicks(form->Edit_LDisp, "0.25");
    QTest::keyClick(form->Edit_LDisp, Qt::Key_Return);
    QTest::keyClick(form->MediaPlayer1->Button(MediaPlayer::btPlay), Qt::Key_Return);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(form->Edit_LDisp->text(), before);
    EXPECT_TRUE(form->Rendering());
    EXPECT_TRUE(TempFiles().empty()) << "no second render";

    // Afterwards they happen in their order: the new duration, then the play
    // that renders the preview with it.
    WaitForTheRender();
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(std::filesystem::file_size(dir.Path("long.wav")), 44u + 48000u * 60u * 2u);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !TempFiles().empty(); }, 10000));
    WaitForTheRender();
    EXPECT_EQ(form->Edit_LDisp->text(), "0.250");
    ASSERT_EQ(TempFiles().size(), 1u);
    EXPECT_EQ(form->TempSine.GetDuration(), 0.25);
    EXPECT_EQ(std::filesystem::file_size(work.Path(TempFiles()[0])), 44u + 48000u / 4u * 2u);
    EXPECT_EQ(form->MediaPlayer1->CurrentMode(), MediaPlayer::Mode::Playing);
}

TEST_F(BackgroundRenderTest, ClosingTheWindowCancelsAPreviewBeingRendered)
{
    EnterLongSound();
    QTest::mouseClick(form->MediaPlayer1->Button(MediaPlayer::btPlay), Qt::LeftButton);
    ASSERT_TRUE(form->Rendering());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !work.Entries().empty(); }, 10000)) << "its hidden file";
    QElapsedTimer clock;
    clock.start();
    form->close();
    EXPECT_FALSE(form->Rendering());
    EXPECT_TRUE(work.Entries().empty()) << "no preview, not even a hidden file";
    EXPECT_EQ(form->MediaPlayer1->CurrentMode(), MediaPlayer::Mode::NotOpen);
    RecordProperty("close_ms", static_cast<int>(clock.elapsed()));
}

TEST_F(BackgroundRenderTest, ClosingTheWindowLeavesAnOldFileAsItWasWhenASaveIsCanceled)
{
    EnterLongSound();
    const auto path = dir.Path("kept.wav");
    WriteBytes(path, "the old file");
    dialogAnswer = QString::fromStdString(path.string());
    QTest::mouseClick(form->Button_SavetoFile, Qt::LeftButton);
    ASSERT_TRUE(form->Rendering());
    form->close();
    EXPECT_FALSE(form->Rendering());
    const auto bytes = ReadBytes(path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "the old file");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"kept.wav"}) << "no hidden file left";
    EXPECT_TRUE(shown.empty()) << "a cancel is no failure";
}

}  // namespace
