// The program's entry: the application, the one window, the event loop.
#include <QDir>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "Application.h"
#include "HandlerErrors.h"
#include "Kalvo_main.h"
#include "ShutdownSignals.h"
#include "WindowLook.h"

namespace {
// What a shell reports for a program ended by a signal.
constexpr int kEndedBySignal = 128;

// Instead of Qt's advice to reinstall the program, which is not the cause.
constexpr char kNeedsGraphicalSession[] =
    "kalvo: グラフィカルセッション (X11 または Wayland) が必要です。その中の端末から起動してください。\n";
constexpr int kNoScreen = 1;

bool IsSet(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Whether anything names a screen or a Qt platform; without one Qt cannot
// open a window anywhere.
bool ScreenNamed(int argc, char** argv)
{
    if (IsSet("QT_QPA_PLATFORM") || IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("WAYLAND_SOCKET")) {
        return true;
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) return true;
    }
    return false;
}

// A screen that is named but cannot be opened (a server gone, a session
// without access) ends the application's construction in a fatal message;
// Qt's warnings before it say which screen failed, this line what to do.
QtMessageHandler qtMessages = nullptr;
void EndWhenNoPlatformStarts(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg) {
        std::fputs(kNeedsGraphicalSession, stderr);
        std::_Exit(kNoScreen);
    }
    if (qtMessages != nullptr) qtMessages(type, context, message);
}
}  // namespace

int main(int argc, char** argv)
{
    if (!ScreenNamed(argc, argv)) {
        std::fputs(kNeedsGraphicalSession, stderr);
        return kNoScreen;
    }
    // Starting the platform is the only fatal failure the construction has.
    qtMessages = qInstallMessageHandler(EndWhenNoPlatformStarts);
    Application application(argc, argv);
    qInstallMessageHandler(qtMessages);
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
        // A settings file named on the command line (the desktop passes the
        // file opened with the program) is opened once the window is there,
        // so that a message about it has its window.
        const QStringList arguments = QCoreApplication::arguments().mid(1);
        for (const QString& argument : arguments) {
            if (argument == QStringLiteral("--menu")) continue;
            window.OpenSettingsFile(argument);
            break;
        }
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
