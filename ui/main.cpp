// The program's entry: the application, the one window, the event loop.
#include <exception>

#include "Application.h"
#include "HandlerErrors.h"
#include "Kalvo_main.h"
#include "WindowLook.h"

int main(int argc, char** argv)
{
    Application application(argc, argv);
    application.setApplicationName("Kalvo");
    ApplyApplicationLook();
    try {
        TForm1 window;
        Form1 = &window;
        // The menu entry starts the program with --menu (see the desktop file).
        if (QCoreApplication::arguments().contains(QStringLiteral("--menu"))) {
            window.SetTemporaryFolder(MenuTemporaryFolder());
        }
        window.show();
        application.exec();
        Form1 = nullptr;
    } catch (const std::exception& error) {
        ShowException(error);
    }
    return 0;
}
