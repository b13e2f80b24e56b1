#include "Application.h"

#include <clocale>

#include "HandlerErrors.h"

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    // Qt has set the C library's locale from the environment. Numbers the
    // program prints (its diagnostics, its displays) keep a point whatever the
    // user's locale; reading typed numbers accepts the user's separator anyway.
    std::setlocale(LC_NUMERIC, "C");
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    // The handlers are already guarded where the toolkit calls them; this is
    // the last line for anything else thrown while an event is delivered.
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowException(error);
    } catch (...) {
        ShowUnknownException();
    }
    return false;
}
