// The standard save-file dialog, set up once and shown modally: the desktop's
// native one where the platform offers it, Qt's own otherwise. Tests answer it
// through SetSaveDialogHandler instead of a real dialog.
#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;

class SaveDialog {
public:
    /// Appended (with a point) to a chosen name that has no extension.
    QString DefaultExt;
    /// "display|pattern" pairs, as "Windows PCM (*.wav)|*.wav".
    QString Filter;
    /// The name chosen last (a full path); offered again by the next Execute.
    QString FileName;

    /// Shows the dialog over parent. True with FileName set when the user chose
    /// a name (and confirmed replacing an existing file), false when cancelled.
    /// A "No" to the question about an existing file shows the dialog again.
    /// The process's current directory is not changed.
    bool Execute(QWidget* parent);

    /// The name that is written for a chosen one: with DefaultExt when it has
    /// no extension ("tone" and "tone." both become "tone.wav").
    QString WithDefaultExt(const QString& chosen) const;

    /// The Qt form of Filter: "display (pattern)" entries separated by ";;".
    QString QtFilter() const;
};

/// Answers the dialog instead of showing it (tests): the chosen path, or
/// nothing for a cancel. An empty handler restores the real dialog. The
/// question about replacing a file goes through AskYesNo (MessageBox.h).
using SaveDialogHandler = std::function<std::optional<QString>(const SaveDialog& dialog)>;
void SetSaveDialogHandler(SaveDialogHandler handler);
