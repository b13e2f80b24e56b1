#include "MessageBox.h"

#include <QApplication>
#include <QMessageBox>

namespace {

MessageBoxHandler& Handler()
{
    static MessageBoxHandler handler;
    return handler;
}

void ShowDialog(const QString& caption, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

}  // namespace

void ShowMessage(const QString& caption, const QString& text)
{
    if (Handler()) {
        Handler()(caption, text);
    } else {
        ShowDialog(caption, text);
    }
}

void SetMessageBoxHandler(MessageBoxHandler handler) { Handler() = std::move(handler); }
