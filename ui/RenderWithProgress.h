// Rendering from the window without freezing it on a long sound: the render
// runs where it always ran (in the handler, on the window's thread) and, once
// it has taken longer than a moment, a modal progress dialog with a cancel
// button appears and the window keeps repainting between the engine's reports.
#pragma once

#include <QString>

class QWidget;
class SynSine;

/// Renders set into the file named path (encoded for the file system here):
/// WritetoWAVEFile's code, or SynSine::kCanceled when the user canceled.
int RenderWithProgress(QWidget* parent, const SynSine& set, const QString& path, const QString& label);

/// How long a render runs before the dialog appears, and how often it then
/// lets the window handle its events (milliseconds); tests shorten both.
struct ProgressTiming {
    int delay = 500;
    int interval = 30;
};
void SetProgressTiming(ProgressTiming timing);
