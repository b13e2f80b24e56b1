// The standard open-file dialog, shown modally: the desktop's native one where
// the platform offers it, Qt's own otherwise. Tests answer it through
// SetOpenDialogHandler instead of a real dialog.
#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;

class OpenDialog {
public:
    /// Qt's form: "display (pattern)" entries separated by ";;".
    QString Filter;
    /// The file chosen last (a full path); its folder is offered again.
    QString FileName;

    /// True with FileName set when the user chose a file, false when cancelled.
    bool Execute(QWidget* parent, const QString& title);
};

/// Answers the dialog instead of showing it (tests): the chosen path, or
/// nothing for a cancel. An empty handler restores the real dialog.
using OpenDialogHandler = std::function<std::optional<QString>(const OpenDialog& dialog)>;
void SetOpenDialogHandler(OpenDialogHandler handler);
