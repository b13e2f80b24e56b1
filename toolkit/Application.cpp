#include "Application.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <clocale>

#include "HandlerErrors.h"

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    // Qt has set the C library's locale from the environment. Numbers the
    // program prints (its diagnostics, its displays) keep a point whatever the
    // user's locale; reading typed numbers accepts the user's separator anyway.
    std::setlocale(LC_NUMERIC, "C");
    // The interface is Japanese whatever the desktop's language: the toolkit's
    // own texts (file dialog, standard buttons, edit menus) too.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    auto* translator = new QTranslator(this);
    if (translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        installTranslator(translator);
    }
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
