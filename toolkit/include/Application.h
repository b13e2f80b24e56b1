// The GUI application: Qt's, plus the guarantee that an exception escaping any
// event delivery is shown in the error box and the event loop goes on.
#pragma once

#include <QApplication>

class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
