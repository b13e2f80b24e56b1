#include "MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

MessageBoxHandler& Handler()
{
    static MessageBoxHandler handler;
    return handler;
}

QuestionHandler& Questions()
{
    static QuestionHandler handler;
    return handler;
}

bool AskDialog(const QString& caption, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::NoButton, QApplication::activeWindow());
    QPushButton* yes = box.addButton(QStringLiteral("はい(&Y)"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("いいえ(&N)"), QMessageBox::NoRole);
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

void ShowDialog(const QString& caption, const QString& text)
{
    // Everything ShowMessage says is an error (a text that is no number, a
    // failed write, an escaping exception): the desktop's warning icon says so
    // before the text is read.
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok, QApplication::activeWindow());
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

bool AskYesNo(const QString& caption, const QString& text)
{
    return Questions() ? Questions()(caption, text) : AskDialog(caption, text);
}

void SetQuestionHandler(QuestionHandler handler) { Questions() = std::move(handler); }
