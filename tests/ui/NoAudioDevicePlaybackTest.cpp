// Run with SDL_AUDIODRIVER set to a driver that does not exist: the open
// failure is shown with SDL's text, and the temporary file still goes at close;
// live playback that cannot start says so and stays off.
#include <QDir>

#include "TestFiles.h"
#include "WindowFixture.h"

namespace {

TEST_F(WindowTest, OpenFailureShowsTheDeviceTextAndCleansUp)
{
    ScratchDir work;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(work.Root().string()));
    EnterRow(1, "1000", "1");
    Click(form->MediaPlayer1->Button(MediaPlayer::btPlay));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].second.startsWith("音声出力を使えません。\n詳細: ")) << shown[0].second.toStdString();
    EXPECT_NE(shown[0].second.indexOf("no-such-driver"), -1) << shown[0].second.toStdString();
    EXPECT_EQ(form->TempSine.IsSame(form->Sine), 1) << "what was done before the open stays done";
    EXPECT_EQ(work.Entries().size(), 1u);

    Click(form->MediaPlayer1->Button(MediaPlayer::btPlay));  // same settings: the player has nothing open
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].second, "MCI デバイスがありません");

    form->close();
    EXPECT_TRUE(work.Entries().empty()) << "the file of the failed open is deleted too";
    QDir::setCurrent(previous);
}

TEST_F(WindowTest, LivePlaybackThatCannotStartSaysWhyAndStaysOff)
{
    EnterRow(1, "440", "1");
    form->Action_Live->trigger();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, "ライブ再生");
    EXPECT_TRUE(shown[0].second.startsWith("音声出力を使えません。\n詳細: ")) << shown[0].second.toStdString();
    EXPECT_NE(shown[0].second.indexOf("no-such-driver"), -1) << shown[0].second.toStdString();
    EXPECT_FALSE(form->Action_Live->isChecked());
    EXPECT_FALSE(form->LivePlaying());
}

}  // namespace
