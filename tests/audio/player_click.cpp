// The window's player in a program of its own: a click on the media player's
// play button opens a WAVE file (as the window's handler does once it has
// rendered one) and plays it. The tests and the benchmark that listen on a
// real sound server run it.
//   player_click FILE.wav [PLAYS [WAIT_MS [pause|stop AT_MS]]]
// The first click comes WAIT_MS after the window was shown (0 unless given),
// as a user's comes a while after the window appeared.
// Prints "click SECONDS" (the monotonic clock) just before each click and
// "returned SECONDS" when the click has been handled; clicks
// play again half a second after the sound has ended, PLAYS times in all (1
// unless given); then prints "ended" and waits for its standard input to
// close, so that the device stays until the caller has heard the last buffer.
// With pause or stop, that button is clicked AT_MS after each click on play
// ("pause SECONDS" or "stop SECONDS" just before it); a pause is ended by a
// click on pause again half a second later ("resume SECONDS"), and the sound
// plays on to its end; after a stop the next play starts from the beginning.
#include <QApplication>
#include <QElapsedTimer>
#include <QToolButton>
#include <QWidget>

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Application.h"
#include "MediaPlayer.h"
#include "MessageBox.h"

namespace {

double MonotonicSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Runs the event loop for a while: the sound server plays the last buffers.
void RunEvents(int milliseconds)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Runs the event loop until the player has paused its device at the end.
bool WaitForTheEnd(MediaPlayer& player)
{
    QElapsedTimer waited;
    waited.start();
    while (player.Position() < player.Length() || player.DeviceRunning()) {
        if (waited.elapsed() > 600000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// "WHAT SECONDS" on the monotonic clock, at once.
void Say(const char* what)
{
    std::printf("%s %.6f\n", what, MonotonicSeconds());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    const bool interrupts = argc == 6 && (std::strcmp(argv[4], "pause") == 0 || std::strcmp(argv[4], "stop") == 0);
    if (argc < 2 || argc == 5 || argc > 6 || (argc == 6 && !interrupts)) {
        std::fprintf(stderr, "usage: %s FILE.wav [PLAYS [WAIT_MS [pause|stop AT_MS]]]\n", argv[0]);
        return 2;
    }
    const int plays = argc >= 3 ? std::atoi(argv[2]) : 1;
    const int waitMs = argc >= 4 ? std::atoi(argv[3]) : 0;
    const bool pauses = interrupts && std::strcmp(argv[4], "pause") == 0;
    const int interruptMs = interrupts ? std::atoi(argv[5]) : 0;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    Application application(argc, argv);
    // A failure would show a message box and wait for someone to close it.
    SetMessageBoxHandler([](const QString& caption, const QString& text) {
        std::fprintf(stderr, "player_click: %s: %s\n", caption.toLocal8Bit().constData(), text.toLocal8Bit().constData());
        std::exit(1);
    });
    QWidget window;
    window.resize(200, 60);
    MediaPlayer player(&window, QRect(8, 8, 85, 30));
    player.FileName = QString::fromLocal8Bit(argv[1]);
    // The window's handler: the first click opens the file; the player's own play follows.
    player.OnClick([&](QObject*, MediaPlayer::MPBtnType button, bool&) {
        if (button == MediaPlayer::btPlay && player.CurrentMode() == MediaPlayer::Mode::NotOpen) player.Open();
    });
    window.show();
    RunEvents(waitMs);
    for (int k = 0; k < plays; ++k) {
        // Once the sound before has been heard to its end, so that the next is told from it.
        if (k > 0) RunEvents(500);
        Say("click");
        player.Button(MediaPlayer::btPlay)->click();
        std::printf("returned %.6f\n", MonotonicSeconds());
        std::fflush(stdout);
        if (player.Error() != 0 || player.CurrentMode() != MediaPlayer::Mode::Playing) {
            std::fprintf(stderr, "player_click: play did not start\n");
            return 1;
        }
        if (interrupts) {
            RunEvents(interruptMs);
            Say(pauses ? "pause" : "stop");
            player.Button(pauses ? MediaPlayer::btPause : MediaPlayer::btStop)->click();
            if (!pauses) {
                // Stopped: the next play begins anew; the sound's rest is never heard.
                RunEvents(500);
                continue;
            }
            RunEvents(500);
            Say("resume");
            player.Button(MediaPlayer::btPause)->click();
            if (player.CurrentMode() != MediaPlayer::Mode::Playing) {
                std::fprintf(stderr, "player_click: the pause did not end\n");
                return 1;
            }
        }
        if (!WaitForTheEnd(player)) return 1;
    }
    std::printf("ended\n");
    std::fflush(stdout);
    char rest[64];
    while (::read(STDIN_FILENO, rest, sizeof rest) > 0) {
    }
    return 0;
}
