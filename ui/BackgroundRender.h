// Rendering from the window without freezing it. The render runs on a worker
// thread with a copy of the set, so the window keeps painting and answering
// from the first millisecond; the user's input to the window waits until the
// render has ended, as it would have if the render had run in the handler, so
// nothing can start another render meanwhile and every step keeps its order.
// After a moment a modal progress dialog with a cancel button appears. The
// result comes back to the window's thread through its event loop: no event
// is ever handled from inside the render.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

class InputHold;
class QProgressBar;
class QProgressDialog;
class QWidget;
class SynSine;

class BackgroundRender {
public:
    /// Called on the window's thread with WritetoWAVEFile's code, or
    /// SynSine::kCanceled when the user canceled, and the system's reason for
    /// a failure (an errno value, 0 when it had none).
    using Finished = std::function<void(int code, int systemError)>;

    /// window: whose input waits, and the progress dialog's parent.
    explicit BackgroundRender(QWidget* window);
    BackgroundRender(const BackgroundRender&) = delete;
    BackgroundRender& operator=(const BackgroundRender&) = delete;
    /// Abandons a running render.
    ~BackgroundRender();

    /// Starts rendering a copy of set into the file named path (encoded for
    /// the file system here). False, with nothing started, while a render runs.
    bool Start(const SynSine& set, const QString& path, const QString& label, Finished finished);
    bool Running() const { return worker_.joinable(); }
    /// Cancels a running render and waits until its thread has stopped;
    /// finished is not called. The render's code: kCanceled when the cancel
    /// came in time (no file written, an old one kept), else what it ended
    /// with. Nothing when no render was running.
    std::optional<int> Abandon();

private:
    struct Shared;
    void ShowDialog(const QString& label);
    void ShowProgress();
    void Done();
    void Dismiss();

    QWidget* window_;
    QObject receiver_;  // queued results arrive here; gone with this object
    std::shared_ptr<Shared> shared_;
    std::thread worker_;
    Finished finished_;
    std::unique_ptr<InputHold> hold_;
    QTimer dialogDelay_;
    QTimer progressTimer_;
    QPointer<QProgressDialog> dialog_;
    QPointer<QProgressBar> bar_;
    int drawnReports_ = 0;
};

/// Told of a render's reports, for tests that act on what the dialog shows
/// or while a render runs: the render goes on when Reported returns, so an
/// observer may hold it there (as a render slower than the window would be)
/// until the dialog has shown the report, or until the test has acted. It
/// must return once Canceled has been called.
class ProgressObserver {
public:
    virtual ~ProgressObserver() = default;
    /// On the window's thread: a render starts (before its first report).
    virtual void Started() {}
    /// On the render's thread: report number report (from 1) was made.
    virtual void Reported(int report) = 0;
    /// On the window's thread: the dialog has shown every report up to report,
    /// one look after drawing it, so that whoever watches has seen it.
    virtual void Shown(int /*report*/) {}
    /// On the window's thread: the render is being canceled (by the user or a close).
    virtual void Canceled() {}
};

/// How long a render runs before the dialog appears, and how often the dialog
/// then shows how far it is (milliseconds); tests shorten both, and may hand
/// in an observer of the reports (none in the program).
struct ProgressTiming {
    int delay = 500;
    int interval = 30;
    ProgressObserver* observer = nullptr;
};
void SetProgressTiming(ProgressTiming timing);
