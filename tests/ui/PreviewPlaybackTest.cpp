// The temporary file's lifecycle on the real window, with SDL's disk audio
// driver standing in for the sound card.
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "PlaybackFixture.h"
#include "ProgressWatcher.h"

namespace {

// Until the clock has passed the millisecond it shows now: a file written
// afterwards gets a new name (it holds the time to the millisecond) and a
// later modification time.
void WaitForTheNextMillisecond()
{
    // Two QDateTime values compare at millisecond resolution, so the strict > holds once at least
    // one full tick has gone by. A failed ASSERT_TRUE leaves only this helper: the calling test is
    // marked as failed but runs on.
    const QDateTime now = QDateTime::currentDateTime();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QDateTime::currentDateTime() > now; }, 1000));
}

TEST(TempFileName, DateAndTimeDigits)
{
    // Month, day, hour, minute and second are padded to two digits, and so is the millisecond, but
    // that one grows to three when it needs them: 6 gives "06", 123 gives "123" and 0 gives "00".
    // The digits after kalvo_temp therefore number 16 or 17, and names of different lengths do not
    // sort by time.
    const QDate day(2024, 1, 2);
    EXPECT_EQ(TempFileName(QDateTime(day, QTime(3, 4, 5, 6))), "kalvo_temp2024010203040506.wav");
    EXPECT_EQ(TempFileName(QDateTime(day, QTime(3, 4, 5, 123))), "kalvo_temp20240102030405123.wav");
    EXPECT_EQ(TempFileName(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 0))), "kalvo_temp1999123123595900.wav");
}

TEST_F(PlaybackTest, FirstPlayWritesOpensAndPlaysThenReusesTheFile)
{
    EnterRow(1, "1000", "1");
    Press(MediaPlayer::btPlay);
    EXPECT_TRUE(shown.empty());
    const auto files = TempFiles();
    ASSERT_EQ(files.size(), 1u);
    // The player holds the full path, not the bare name, so it does not depend on the current
    // directory staying the same.
    EXPECT_EQ(form->MediaPlayer1->FileName, QString::fromStdString(work.Path(files[0]).string()));
    EXPECT_EQ(form->MediaPlayer1->CurrentMode(), MediaPlayer::Mode::Playing);
    // Playing leaves a copy of the settings in TempSine; the second press below finds it equal to
    // Sine and keeps the file.
    EXPECT_EQ(form->TempSine.IsSame(form->Sine), 1);
    const auto written = std::filesystem::last_write_time(work.Path(files[0]));

    // Without this wait a file written again within the same millisecond could carry the same name
    // and time, and the two comparisons below would pass although the file had been rewritten.
    WaitForTheNextMillisecond();
    Press(MediaPlayer::btPlay);  // unchanged settings: nothing is written
    EXPECT_EQ(TempFiles(), files);
    EXPECT_EQ(std::filesystem::last_write_time(work.Path(files[0])), written);
    EXPECT_EQ(form->MediaPlayer1->CurrentMode(), MediaPlayer::Mode::Playing);
}

TEST_F(PlaybackTest, ChangedSettingsReplaceTheFile)
{
    EnterRow(1, "1000", "1");
    Press(MediaPlayer::btPlay);
    const auto first = TempFiles();
    ASSERT_EQ(first.size(), 1u);
    // The name holds the time only to the millisecond, so both files could otherwise be named
    // alike and the check for a new name would fail by chance.
    WaitForTheNextMillisecond();
    EnterRow(2, "1500", "0.5");
    Press(MediaPlayer::btPlay);
    const auto second = TempFiles();
    ASSERT_EQ(second.size(), 1u) << "the old file is deleted";
    EXPECT_NE(second[0], first[0]) << "and a new name is written";
    EXPECT_EQ(form->MediaPlayer1->CurrentMode(), MediaPlayer::Mode::Playing);
}

TEST_F(PlaybackTest, InvalidSettingsKeepTheOpenFile)
{
    EnterRow(1, "1000", "1");
    Press(MediaPlayer::btPlay);
    const auto files = TempFiles();
    // At 11025 Hz the limit is 5512.5 Hz, so 6000 makes the whole set invalid. The refusal has to
    // come before the old file is closed or deleted, as the unchanged file list and the working
    // pause and stop show.
    EnterRow(1, "6000", "1");  // above half of 11025 Hz
    Press(MediaPlayer::btPlay);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, "SynSine::IsValid");
    EXPECT_EQ(shown[0].second, "合成する信号の設定が不正です");
    EXPECT_EQ(TempFiles(), files);
    Press(MediaPlayer::btPause);  // still acts on the open file
    EXPECT_EQ(form->MediaPlayer1->CurrentMode(), MediaPlayer::Mode::Paused);
    Press(MediaPlayer::btStop);
    EXPECT_EQ(form->MediaPlayer1->CurrentMode(), MediaPlayer::Mode::Stopped);
    // Still the one message from the refused play: with no file open, pause and stop would each
    // have added their own.
    EXPECT_EQ(shown.size(), 1u);
}

TEST_F(PlaybackTest, FailedWriteShowsItsMessageAndEmptiesTheCopy)
{
    EnterRow(1, "1000", "1");
    // Changed only after SetUp has built the window in the scratch directory; TearDown puts the
    // earlier directory back.
    QDir::setCurrent("/proc");  // a current directory that takes no file, not even from root
    Press(MediaPlayer::btPlay);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, "SynSine::WritetoWAVEFile");
    // The second line names the file that could not be made, and why.
    const QStringList lines = shown[0].second.split('\n');
    // An assertion that ends the test, because lines[1] is read below and must exist.
    ASSERT_EQ(lines.size(), 2) << shown[0].second.toStdString();
    EXPECT_EQ(lines[0], "一時ファイルを作成できませんでした");
    EXPECT_TRUE(lines[1].startsWith("/proc/")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(": ")) << lines[1].toStdString();
    // The system may refuse a new file under /proc with either of two errors, so both texts are
    // accepted. They come from strerror rather than being spelled out, since the wording depends
    // on the locale.
    EXPECT_TRUE(lines[1].endsWith("（" + QString::fromLocal8Bit(std::strerror(EACCES)) + "）") ||
                lines[1].endsWith("（" + QString::fromLocal8Bit(std::strerror(ENOENT)) + "）"))
        << lines[1].toStdString();
    // One row was entered, so a copy with no signals cannot pass for the current settings, and a
    // later play will not take a file that was never made for a reusable one.
    EXPECT_EQ(form->TempSine.GetnSig(), 0u);
    EXPECT_EQ(form->MediaPlayer1->CurrentMode(), MediaPlayer::Mode::NotOpen);
}

TEST_F(PlaybackTest, AnEmptySoundPlaysNothingCleanly)
{
    EnterRow(1, "1000", "1");
    // 0.00001 s at 11025 Hz is 0.11 of a sample, which comes to 0 samples.
    TypeInto(form->Edit_LDisp, "0.00001");  // less than one sample at 11025 Hz
    Press(MediaPlayer::btPlay);
    EXPECT_TRUE(shown.empty());
    ASSERT_EQ(form->Sine.SampleCount(), 0u);
    // A sound without samples still gets its file and is opened like any other; only its length is
    // 0.
    ASSERT_EQ(TempFiles().size(), 1u);
    EXPECT_EQ(form->MediaPlayer1->Length(), 0u);
    // The end of playback reaches the player while events are processed, so the test waits for the
    // device to stop before it looks at the mode.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->MediaPlayer1->DeviceRunning(); }, 5000));
    EXPECT_EQ(form->MediaPlayer1->CurrentMode(), MediaPlayer::Mode::Stopped);
    form->close();
    EXPECT_TRUE(TempFiles().empty());
}

TEST_F(PlaybackTest, AChosenTemporaryFolderTakesTheFile)
{
    ScratchDir folder;
    form->SetTemporaryFolder(QString::fromStdString(folder.Root().string()));
    EnterRow(1, "1000", "1");
    Press(MediaPlayer::btPlay);
    EXPECT_TRUE(TempFiles().empty()) << "not in the current directory";
    const auto written = folder.Entries();
    ASSERT_EQ(written.size(), 1u);
    // With a start position of 0, rfind can match only at the beginning of the name, so a result
    // of 0 means the name has this prefix.
    EXPECT_EQ(written[0].rfind("kalvo_temp", 0), 0u);
    // The folder is local to the test and is gone before TearDown runs, so the window is closed
    // here, while the deletion can still be seen.
    form->close();
    EXPECT_TRUE(folder.Entries().empty());
}

TEST_F(PlaybackTest, ACanceledPreparationPlaysNothing)
{
    EnterRow(1, "440", "1");
    Pick(form->ComboBox_fSamp, form->ComboBox_fSamp->findText("48000"));
    // 60 s at 48000 Hz is 2,880,000 samples, against 11025 a second in the tests that leave the
    // rate alone.
    TypeInto(form->Edit_LDisp, "60");
    {
        // Even a value of 0 exceeds -1, so the watcher cancels at its first look at a dialog that
        // shows progress. It must exist before the press, and the block ends its life before the
        // second play, which then runs with the normal timing and nobody to cancel it.
        ProgressWatcher watcher(-1);
        Press(MediaPlayer::btPlay);
        EXPECT_TRUE(watcher.appeared);
        EXPECT_EQ(watcher.label, "再生する音を用意しています…");
        EXPECT_TRUE(watcher.canceledAt.has_value());
    }
    EXPECT_TRUE(shown.empty()) << "a cancel is no failure";
    EXPECT_TRUE(TempFiles().empty());
    // TempFiles sees only names that begin with kalvo_temp; Entries also shows a partial file
    // under another name.
    EXPECT_TRUE(work.Entries().empty()) << "not even a hidden temporary file";
    EXPECT_NE(form->MediaPlayer1->CurrentMode(), MediaPlayer::Mode::Playing);
    EXPECT_EQ(form->TempSine.GetnSig(), 0u) << "the copy holds no sound that a file would have";

    // The next play renders it after all.
    Press(MediaPlayer::btPlay);
    EXPECT_EQ(TempFiles().size(), 1u);
    EXPECT_EQ(form->MediaPlayer1->CurrentMode(), MediaPlayer::Mode::Playing);
}

TEST(MenuTemporaryFolder, IsPrivateInTheRuntimeFolder)
{
    ScratchDir runtime;
    ::chmod(runtime.Root().c_str(), 0700);
    // The variable belongs to the whole process, so it is saved here and put back right after the
    // one call that should see the scratch directory.
    const QByteArray previous = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.Root().c_str());
    const QString folder = MenuTemporaryFolder();
    qputenv("XDG_RUNTIME_DIR", previous);
    EXPECT_EQ(folder, QString::fromStdString((runtime.Root() / "kalvo").string()));
    // A missing folder would report unknown permissions, so this also shows that the call created
    // it. The match is exact: any right for group or others fails it.
    EXPECT_EQ(std::filesystem::status(folder.toStdString()).permissions(), std::filesystem::perms::owner_all);
}

TEST_F(PlaybackTest, PauseOrStopBeforeAnyPlay)
{
    Press(MediaPlayer::btPause);
    Press(MediaPlayer::btStop);
    // One message for each press, and the list must hold both before they are indexed.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].second, "MCI デバイスがありません");
    EXPECT_EQ(shown[1].second, "MCI デバイスがありません");
    EXPECT_TRUE(TempFiles().empty());
}

TEST_F(PlaybackTest, ClosingTheWindowLeavesNoTemporaryFile)
{
    EnterRow(1, "1000", "1");
    Press(MediaPlayer::btPlay);
    // Makes sure there is a file to delete; otherwise the empty list after the close would prove
    // nothing.
    ASSERT_EQ(TempFiles().size(), 1u);
    // The current directory changes before the close (another program part or
    // a dialog could do it): the file is still found by its full path.
    QDir::setCurrent(QString::fromStdString(dir.Root().string()));
    form->close();
    // TempFiles looks in the scratch directory itself, not in the current one, so the change above
    // cannot hide a file left behind.
    EXPECT_TRUE(TempFiles().empty());
    EXPECT_EQ(form->MediaPlayer1->CurrentMode(), MediaPlayer::Mode::NotOpen);
}

}  // namespace
