#include "Application.h"

#include "HandlerErrors.h"

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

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
