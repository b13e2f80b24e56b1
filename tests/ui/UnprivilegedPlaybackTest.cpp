// Temporary files whose directory refuses their deletion for a while, met as
// an unprivileged user (for root every deletion succeeds).
#include <sys/stat.h>

#include "PlaybackFixture.h"

namespace {

TEST_F(PlaybackTest, AFileThatCouldNotBeDeletedIsDeletedOnceTheDirectoryAllows)
{
    ASSERT_NE(::geteuid(), 0u) << "run as a user whom permissions bind";
    EnterRow(1, "1000", "1");
    Press(MediaPlayer::btPlay);
    const auto first = TempFiles();
    ASSERT_EQ(first.size(), 1u);

    // The directory turns read-only: the old file cannot go, no new one can come.
    ASSERT_EQ(::chmod(work.Root().c_str(), 0555), 0);
    EnterRow(1, "2000", "1");
    Press(MediaPlayer::btPlay);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].second.startsWith("一時ファイルを作成できませんでした\n")) << shown[0].second.toStdString();
    EXPECT_TRUE(shown[0].second.contains(": 書き込む権限がありません（")) << shown[0].second.toStdString();
    EXPECT_EQ(TempFiles(), first);

    // Writable again: the next replacement deletes the earlier file too.
    ASSERT_EQ(::chmod(work.Root().c_str(), 0755), 0);
    Press(MediaPlayer::btPlay);
    const auto second = TempFiles();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(second, first);

    // And a file that outlives a refusal at close goes with the window.
    ASSERT_EQ(::chmod(work.Root().c_str(), 0555), 0);
    EnterRow(1, "3000", "1");
    Press(MediaPlayer::btPlay);
    EXPECT_EQ(TempFiles(), second);
    ASSERT_EQ(::chmod(work.Root().c_str(), 0755), 0);
    form->close();
    EXPECT_TRUE(TempFiles().empty());
}

}  // namespace
