// The smallest Qt Widgets program: one label in a window. What an idle Qt
// window costs in wakeups, for view_responsiveness.py to set the window's
// own figure beside.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QLabel label("hello");
    label.setWindowTitle("qt_hello");
    label.resize(200, 80);
    label.show();
    return application.exec();
}
