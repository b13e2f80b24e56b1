// The media player on SDL's "disk" audio driver, which writes whatever the
// device is given into a file: what was received is compared with the WAVE
// file that was played.
#include <gtest/gtest.h>

#include <QTest>
#include <QToolButton>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include <SDL.h>
#include <signal.h>
#include <unistd.h>

#include "TestFiles.h"
#include "AudioFeed.h"
#include "HandlerErrors.h"
#include "MediaPlayer.h"
#include "MessageBox.h"
#include "SynSine.h"

namespace {

using namespace std::chrono_literals;

/// 16-bit samples as the device received them.
std::vector<int> Received(const std::filesystem::path& raw)
{
    const auto bytes = ReadBytes(raw);
    std::vector<int> samples;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        samples.push_back(static_cast<std::int16_t>(bytes[i] | (bytes[i + 1] << 8)));
    }
    return samples;
}

/// Where the file's samples start in what was received (the device gets
/// silence while paused): the first sample of our test tone is 0, the second is not.
std::size_t StartOf(const std::vector<int>& received, std::size_t from = 0)
{
    for (std::size_t i = from; i < received.size(); ++i) {
        if (received[i] != 0) return i - 1;
    }
    return received.size();
}

template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds timeout = 5000ms)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

class Player : public testing::Test {
protected:
    void SetUp() override
    {
        // Read when SDL's audio starts, which happens at the first Open of this process.
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
        player = new MediaPlayer(&window, QRect(8, 375, 85, 30));
    }
    void TearDown() override { delete player; }

    /// A 1000 Hz tone at rate (8000 Hz unless given), 16 bits, written by our renderer.
    QString WriteTone(double seconds, std::uint32_t rate = 8000, const std::string& name = "tone.wav")
    {
        SynSine set;
        set.AllocSynSine(rate, 16, seconds, 1, true);
        set.SetFrequency(0, 1000.0);
        set.SetAmplitude(0, 1.0);
        const auto path = dir.Path(name);
        EXPECT_EQ(set.WritetoWAVEFile(path.c_str()), 0);
        toneSamples = SamplesOf(ReadBytes(path), 16);
        return QString::fromStdString(path.string());
    }
    bool Ended() const { return player->Position() == player->Length(); }
    /// What the device received, read once the player is gone: the disk
    /// driver's file is complete when the device is closed, and the player
    /// keeps its device after closing a file, for the next one.
    std::vector<int> ReceivedOnceClosed()
    {
        delete player;
        player = nullptr;
        return Received(raw);
    }

    ScratchDir dir;
    std::filesystem::path raw = dir.Path("received.raw");
    QWidget window;
    MediaPlayer* player = nullptr;
    std::vector<int> toneSamples;
};

TEST_F(Player, DeviceReceivesTheFileSamples)
{
    player->FileName = WriteTone(0.25);
    player->Open();
    EXPECT_EQ(player->Error(), 0);
    EXPECT_EQ(player->CurrentMode(), MediaPlayer::Mode::Stopped);
    player->Play();
    EXPECT_EQ(player->CurrentMode(), MediaPlayer::Mode::Playing) << "play returns at once";
    ASSERT_TRUE(WaitUntil([&] { return Ended(); }));
    const auto received = ReceivedOnceClosed();
    const std::size_t start = StartOf(received);
    ASSERT_LE(start + toneSamples.size(), received.size());
    const std::vector<int> played(received.begin() + start, received.begin() + start + toneSamples.size());
    EXPECT_EQ(played, toneSamples);
}

TEST_F(Player, ASoundLongerThanWhatIsReadAheadPlaysWhole)
{
    // 3 s at 48 kHz, 16 bits: 288 000 bytes, more than is read ahead.
    player->FileName = WriteTone(3.0, 48000);
    ASSERT_GT(toneSamples.size() * 2, 48000 * 2 * AudioFeed::kReadAheadSeconds);
    player->Open();
    player->Play();
    ASSERT_TRUE(WaitUntil([&] { return Ended(); }, 15000ms));
    const auto received = ReceivedOnceClosed();
    const std::size_t start = StartOf(received);
    ASSERT_LE(start + toneSamples.size(), received.size());
    EXPECT_TRUE(std::equal(toneSamples.begin(), toneSamples.end(), received.begin() + start));
}

TEST_F(Player, AnEmptySoundPlaysNothingAndEnds)
{
    player->FileName = WriteTone(0.00001);
    ASSERT_TRUE(toneSamples.empty());
    player->Open();
    EXPECT_EQ(player->Length(), 0u);
    player->Play();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !player->DeviceRunning(); }, 5000)) << "paused at its end";
    EXPECT_EQ(player->CurrentMode(), MediaPlayer::Mode::Stopped);
    EXPECT_EQ(player->Position(), 0u);
    player->Play();  // again: the same, cleanly
    EXPECT_TRUE(QTest::qWaitFor([&] { return !player->DeviceRunning(); }, 5000));
}

TEST_F(Player, AReadErrorEndsTheSoundWhereReadingStopped)
{
    // 5 s at 48 kHz (480 000 bytes), cut short under the open player: what was
    // read ahead plays, then the sound ends and the device is paused.
    const QString path = WriteTone(5.0, 48000);
    player->FileName = path;
    player->Open();
    ASSERT_EQ(::truncate(path.toLocal8Bit().constData(), 44 + 100), 0);
    player->Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !player->DeviceRunning(); }, 15000));
    EXPECT_EQ(player->CurrentMode(), MediaPlayer::Mode::Stopped);
    const std::uint32_t played = player->Position();
    EXPECT_GT(played, 0u);
    EXPECT_LE(played, 48000 * 2 * AudioFeed::kReadAheadSeconds);

    const auto received = ReceivedOnceClosed();
    const std::size_t start = StartOf(received);
    ASSERT_LE(start + played / 2, received.size());
    EXPECT_TRUE(std::equal(toneSamples.begin(), toneSamples.begin() + played / 2, received.begin() + start))
        << "what was played is the file's beginning";
}

TEST_F(Player, TheAudioSubsystemEndsWithThePlayer)
{
    player->FileName = WriteTone(0.05);
    player->Open();
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    delete player;
    player = nullptr;
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

TEST_F(Player, EachPlayerStopsOnlyTheAudioItStarted)
{
    // SDL counts the starts of its audio: the first player going must not
    // stop the sound of the second, and the last one going stops it.
    auto* second = new MediaPlayer(&window, QRect(8, 410, 85, 30));
    player->FileName = WriteTone(0.05);
    player->Open();
    second->FileName = WriteTone(0.5);
    second->Open();
    delete player;
    player = nullptr;
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "still started for the second player";
    second->Play();
    EXPECT_TRUE(WaitUntil([&] { return second->Position() == second->Length(); })) << "the second plays on to its end";
    delete second;
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

TEST_F(Player, StartingTheAudioCatchesNoSignal)
{
    // SIGINT and SIGTERM stay the program's: SDL's audio, started by the
    // first Open, would otherwise catch them wherever they have their
    // default action, and turn them into a quit event of its own.
    const int quitSignals[] = {SIGINT, SIGTERM};
    for (int signal : quitSignals) {
        struct sigaction action {};
        ASSERT_EQ(::sigaction(signal, nullptr, &action), 0);
        ASSERT_EQ(action.sa_handler, SIG_DFL) << "signal " << signal << " has its default action to begin with";
    }
    player->FileName = WriteTone(0.05);
    player->Open();
    ASSERT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    player->Play();
    for (int signal : quitSignals) {
        struct sigaction action {};
        ASSERT_EQ(::sigaction(signal, nullptr, &action), 0);
        EXPECT_EQ(action.sa_handler, SIG_DFL) << "signal " << signal;
    }
}

TEST_F(Player, FilesOfOneFormatPlayOnOneDevice)
{
    // Closing a file keeps the device: the next file of the same format plays
    // on it at once. A device opened anew would have started the disk
    // driver's file afresh, and the first sound would be gone from it.
    player->FileName = WriteTone(0.25, 8000, "first.wav");
    const std::vector<int> first = toneSamples;
    player->Open();
    player->Play();
    ASSERT_TRUE(WaitUntil([&] { return Ended(); }));
    player->Close();
    player->FileName = WriteTone(0.5, 8000, "second.wav");
    player->Open();
    player->Play();
    ASSERT_TRUE(WaitUntil([&] { return Ended(); }));

    const auto received = ReceivedOnceClosed();
    const std::size_t start = StartOf(received);
    ASSERT_LE(start + first.size(), received.size());
    EXPECT_TRUE(std::equal(first.begin(), first.end(), received.begin() + start));
    const std::size_t next = StartOf(received, start + first.size() + 1);
    ASSERT_LE(next + toneSamples.size(), received.size()) << "the second sound follows on the same device";
    EXPECT_TRUE(std::equal(toneSamples.begin(), toneSamples.end(), received.begin() + next));
}

TEST_F(Player, AFileOfAnotherFormatGetsADeviceOfItsOwn)
{
    player->FileName = WriteTone(0.25, 8000, "first.wav");
    const std::vector<int> first = toneSamples;
    player->Open();
    player->Play();
    ASSERT_TRUE(WaitUntil([&] { return Ended(); }));
    // The next device writes where the environment says when it is opened.
    const auto secondRaw = dir.Path("second.raw");
    ::setenv("SDL_DISKAUDIOFILE", secondRaw.c_str(), 1);
    player->FileName = WriteTone(0.25, 11025, "second.wav");
    player->Open();
    player->Play();
    ASSERT_TRUE(WaitUntil([&] { return Ended(); }));

    const auto received = ReceivedOnceClosed();
    const std::size_t start = StartOf(received);
    ASSERT_LE(start + first.size(), received.size());
    EXPECT_TRUE(std::equal(first.begin(), first.end(), received.begin() + start)) << "the first device's sound";
    const auto second = Received(secondRaw);
    const std::size_t next = StartOf(second);
    ASSERT_LE(next + toneSamples.size(), second.size());
    EXPECT_TRUE(std::equal(toneSamples.begin(), toneSamples.end(), second.begin() + next)) << "at 11025 Hz";
}

TEST_F(Player, PauseTwiceResumes)
{
    player->FileName = WriteTone(2.0);
    player->Open();
    player->Play();
    ASSERT_TRUE(WaitUntil([&] { return player->Position() > 0; }));
    player->Pause();
    EXPECT_EQ(player->CurrentMode(), MediaPlayer::Mode::Paused);
    const auto held = player->Position();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(player->Position(), held) << "nothing is played while paused";
    player->Pause();
    EXPECT_EQ(player->CurrentMode(), MediaPlayer::Mode::Playing);
    EXPECT_TRUE(WaitUntil([&] { return player->Position() > held; }));
    player->Pause();
    player->Play();  // play after pause continues from there
    EXPECT_EQ(player->CurrentMode(), MediaPlayer::Mode::Playing);
    EXPECT_GE(player->Position(), held);
}

TEST_F(Player, PlayAfterTheEndStartsAgain)
{
    player->FileName = WriteTone(0.25);
    player->Open();
    player->Play();
    ASSERT_TRUE(WaitUntil([&] { return Ended(); }));
    EXPECT_EQ(player->CurrentMode(), MediaPlayer::Mode::Stopped);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !player->DeviceRunning(); }, 5000))
        << "the device is paused, not fed silence";
    player->Pause();  // nothing to pause at the end
    EXPECT_EQ(player->CurrentMode(), MediaPlayer::Mode::Stopped);
    player->Play();
    EXPECT_LT(player->Position(), player->Length());
    ASSERT_TRUE(WaitUntil([&] { return Ended(); }));

    const auto received = ReceivedOnceClosed();
    const std::size_t first = StartOf(received);
    const std::size_t second = StartOf(received, first + toneSamples.size() + 1);
    ASSERT_LE(second + toneSamples.size(), received.size()) << "the tone was received twice";
    EXPECT_EQ(std::vector<int>(received.begin() + second, received.begin() + second + toneSamples.size()), toneSamples);
}

TEST_F(Player, StopThenPlayStartsFromTheBeginning)
{
    player->FileName = WriteTone(1.0);
    player->Open();
    player->Play();
    ASSERT_TRUE(WaitUntil([&] { return player->Position() > 0; }));
    player->Stop();
    EXPECT_EQ(player->Position(), 0u);
    EXPECT_EQ(player->CurrentMode(), MediaPlayer::Mode::Stopped);
    player->Play();
    ASSERT_TRUE(WaitUntil([&] { return Ended(); }));

    // The whole tone, from its first sample, follows the part cut off by Stop.
    const auto received = ReceivedOnceClosed();
    std::size_t start = StartOf(received);
    bool found = false;
    while (start + toneSamples.size() <= received.size() && !found) {
        found = std::equal(toneSamples.begin(), toneSamples.end(), received.begin() + start);
        start = StartOf(received, start + 2);
    }
    EXPECT_TRUE(found);
}

TEST_F(Player, NothingOpen)
{
    const std::function<void()> commands[] = {[this] { player->Play(); }, [this] { player->Pause(); },
                                              [this] { player->Stop(); }};
    for (const auto& command : commands) {
        try {
            command();
            ADD_FAILURE() << "no error";
        } catch (const ToolkitError& error) {
            EXPECT_STREQ(error.what(), "MCI デバイスがありません");
        }
    }
    player->Close();  // nothing to close: no error
    EXPECT_EQ(player->Error(), 0);
}

TEST_F(Player, OpenFailureGivesTheDeviceText)
{
    player->FileName = QString::fromStdString(dir.Path("missing.wav").string());
    try {
        player->Open();
        ADD_FAILURE() << "opened a missing file";
    } catch (const ToolkitError& error) {
        const std::string text = error.what();
        EXPECT_EQ(text.rfind("再生するファイルを開けませんでした。\n詳細: ", 0), 0u) << text;
        EXPECT_NE(text.find("missing.wav"), std::string::npos) << "the detail names the file: " << text;
    }
    EXPECT_NE(player->Error(), 0);
    EXPECT_EQ(player->CurrentMode(), MediaPlayer::Mode::NotOpen);
}

TEST_F(Player, ClickGoesToTheHandlerWhichMaySuppressTheAction)
{
    std::vector<std::pair<QString, QString>> shown;
    SetMessageBoxHandler([&](const QString& c, const QString& t) { shown.emplace_back(c, t); });
    std::vector<MediaPlayer::MPBtnType> clicked;
    bool suppress = true;
    player->OnClick([&](QObject* sender, MediaPlayer::MPBtnType button, bool& doDefault) {
        EXPECT_EQ(sender, player);
        EXPECT_TRUE(doDefault);
        clicked.push_back(button);
        if (suppress) doDefault = false;
    });
    window.show();
    for (auto button : {MediaPlayer::btPlay, MediaPlayer::btPause, MediaPlayer::btStop}) {
        QTest::mouseClick(player->Button(button), Qt::LeftButton);
    }
    EXPECT_EQ(clicked, (std::vector<MediaPlayer::MPBtnType>{MediaPlayer::btPlay, MediaPlayer::btPause,
                                                             MediaPlayer::btStop}));
    EXPECT_TRUE(shown.empty()) << "suppressed: the player did nothing";
    suppress = false;
    QTest::mouseClick(player->Button(MediaPlayer::btStop), Qt::LeftButton);
    ASSERT_EQ(shown.size(), 1u) << "the player's own stop, with nothing open";
    EXPECT_EQ(shown[0].second, "MCI デバイスがありません");
    SetMessageBoxHandler({});
}

}  // namespace
