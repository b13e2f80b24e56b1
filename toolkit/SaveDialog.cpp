#include "SaveDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

namespace {

SaveDialogHandler& Handler()
{
    static SaveDialogHandler handler;
    return handler;
}

std::optional<QString> ShowRealDialog(const SaveDialog& settings, QWidget* parent)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(settings.QtFilter());
    dialog.setDefaultSuffix(settings.DefaultExt);
    // Qt's own dialog, the same on every desktop (and under a bare X server);
    // it asks before replacing an existing file.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setSizeGripEnabled(true);
    if (!settings.FileName.isEmpty()) {
        const QFileInfo last(settings.FileName);
        dialog.setDirectory(last.absolutePath());
        dialog.selectFile(last.fileName());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

}  // namespace

QString SaveDialog::QtFilter() const
{
    const QStringList parts = Filter.split(u'|');
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& display = parts[i];
        const QString pattern = QString(parts[i + 1]).replace(u';', u' ');
        entries << (display.contains(u'(') ? display : display + " (" + pattern + ")");
    }
    return entries.join(";;");
}

bool SaveDialog::Execute(QWidget* parent)
{
    const std::optional<QString> chosen = Handler() ? Handler()(*this) : ShowRealDialog(*this, parent);
    if (!chosen || chosen->isEmpty()) return false;
    QString path = *chosen;
    if (!DefaultExt.isEmpty() && QFileInfo(path).suffix().isEmpty()) path += "." + DefaultExt;
    FileName = QFileInfo(path).absoluteFilePath();
    return true;
}

void SetSaveDialogHandler(SaveDialogHandler handler) { Handler() = std::move(handler); }
