// Plays one WAVE file through the media player to its end and exits: the
// program whose peak memory the benchmark measures for a short and a long
// sound. Run with SDL's disk driver writing to /dev/null without delay
// (compare_sox.py sets it), so that ten minutes of sound take moments.
//   play_file FILE.wav
#include <QElapsedTimer>

#include <cstdio>

#include "Application.h"
#include "MediaPlayer.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE.wav\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application application(argc, argv);
    QWidget window;
    MediaPlayer player(&window, QRect(0, 0, 85, 30));
    player.FileName = QString::fromLocal8Bit(argv[1]);
    player.Open();
    player.Play();
    // The device is paused once the sound has ended.
    QElapsedTimer waited;
    waited.start();
    while (player.DeviceRunning()) {
        if (waited.elapsed() > 600000) return 1;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return player.Position() == player.Length() ? 0 : 1;
}
