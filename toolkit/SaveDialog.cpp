#include "SaveDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

#include "MessageBox.h"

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
    // The desktop's own dialog where its platform theme offers one (portal,
    // GNOME, KDE: the user's bookmarks and places), Qt's own, in Japanese,
    // elsewhere. Either way the extension is added, and the question about an
    // existing file asked, by Execute: both must be about the name that is
    // finally written.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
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

QString SaveDialog::WithDefaultExt(const QString& chosen) const
{
    if (DefaultExt.isEmpty() || !QFileInfo(chosen).suffix().isEmpty()) return chosen;
    // A name ending in its point asked for an extension and got none yet.
    return chosen.endsWith(u'.') ? chosen + DefaultExt : chosen + u'.' + DefaultExt;
}

bool SaveDialog::Execute(QWidget* parent)
{
    for (;;) {
        const std::optional<QString> chosen = Handler() ? Handler()(*this) : ShowRealDialog(*this, parent);
        if (!chosen || chosen->isEmpty()) return false;
        const QFileInfo path(WithDefaultExt(*chosen));
        // Offered again, whether the user goes on or goes back to the dialog.
        FileName = path.absoluteFilePath();
        if (!path.exists()) return true;
        const QString question = QStringLiteral("%1 は既に存在します。\n上書きしますか?").arg(path.fileName());
        if (AskYesNo(QStringLiteral("名前を付けて保存の確認"), question)) return true;
    }
}

void SetSaveDialogHandler(SaveDialogHandler handler) { Handler() = std::move(handler); }
