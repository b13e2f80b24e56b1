// The program's entry: the application, the one window, the event loop.
#include <QDir>

#include <exception>

#include "Application.h"
#include "HandlerErrors.h"
#include "Kalvo_main.h"
#include "ShutdownSignals.h"
#include "WindowLook.h"

namespace {
// What a shell reports for a program ended by a signal.
constexpr int kEndedBySignal = 128;
}  // namespace

int main(int argc, char** argv)
{
    Application application(argc, argv);
    application.setApplicationName("Kalvo");
    ApplyApplicationLook();
    int code = 0;
    QString temporaryFolder;
    try {
        TForm1 window;
        Form1 = &window;
        // Logout, kill and timeout end the program as a close does: a render
        // canceled, the preview file deleted.
        ShutdownSignals shutdown([&window](int signal) {
            window.close();
            QCoreApplication::exit(kEndedBySignal + signal);
        });
        // The menu entry starts the program with --menu (see the desktop file).
        if (QCoreApplication::arguments().contains(QStringLiteral("--menu"))) {
            temporaryFolder = MenuTemporaryFolder();
            window.SetTemporaryFolder(temporaryFolder);
        }
        window.show();
        code = application.exec();
        Form1 = nullptr;
    } catch (const std::exception& error) {
        ShowException(error);
    }
    // Its folder goes too once it is empty (another copy of the program may
    // still have its file there).
    if (!temporaryFolder.isEmpty()) QDir().rmdir(temporaryFolder);
    return code;
}
