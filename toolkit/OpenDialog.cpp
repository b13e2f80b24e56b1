/*
 * Gets a file to open from the installed handler or, without one, from Qt's modal dialog, which
 * starts in the last chosen file's folder.
 */
#include "OpenDialog.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {

OpenDialogHandler& Handler()
{
    static OpenDialogHandler handler;
    return handler;
}

}  // namespace

bool OpenDialog::Execute(QWidget* parent, const QString& title)
{
    std::optional<QString> chosen;
    if (Handler()) {
        chosen = Handler()(*this);
    } else {
        const QString folder = FileName.isEmpty() ? QString() : QFileInfo(FileName).absolutePath();
        const QString path = QFileDialog::getOpenFileName(parent, title, folder, Filter);
        if (!path.isEmpty()) chosen = path;
    }
    // Cancelling returns before FileName is assigned, so the earlier choice and its folder
    // survive.
    if (!chosen || chosen->isEmpty()) return false;
    FileName = QFileInfo(*chosen).absoluteFilePath();
    return true;
}

void SetOpenDialogHandler(OpenDialogHandler handler) { Handler() = std::move(handler); }
