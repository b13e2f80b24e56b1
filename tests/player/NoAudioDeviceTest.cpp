// Run with SDL_AUDIODRIVER set to a driver that does not exist: opening fails
// with a Japanese sentence and SDL's own explanation as the detail.
#include <gtest/gtest.h>

#include <QWidget>

#include "TestFiles.h"
#include "HandlerErrors.h"
#include "MediaPlayer.h"
#include "SynSine.h"

TEST(NoAudioDevice, OpenFailsWithTheDeviceLayersText)
{
    ScratchDir dir;
    SynSine set;
    set.AllocSynSine(8000, 8, 0.1, 1, true);
    set.SetFrequency(0, 440.0);
    set.SetAmplitude(0, 1.0);
    ASSERT_EQ(set.WritetoWAVEFile(dir.Path("t.wav").c_str()), 0);

    QWidget window;
    MediaPlayer player(&window, QRect(0, 0, 85, 30));
    player.FileName = QString::fromStdString(dir.Path("t.wav").string());
    try {
        player.Open();
        FAIL() << "opened without an audio device";
    } catch (const ToolkitError& error) {
        const std::string text = error.what();
        EXPECT_EQ(text.rfind("音声出力を使えません。\n詳細: ", 0), 0u) << text;
        EXPECT_NE(text.find("no-such-driver"), std::string::npos) << "SDL's words as the detail: " << text;
    }
    EXPECT_NE(player.Error(), 0);
    EXPECT_THROW(player.Play(), ToolkitError);
}
