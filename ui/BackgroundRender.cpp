#include "BackgroundRender.h"

#include <QFile>
#include <QProgressBar>
#include <QProgressDialog>
#include <QWidget>

#include <atomic>

#include "InputHold.h"
#include "SynSine.h"

namespace {
ProgressTiming timing;
constexpr int kSteps = 1000;  // the dialog's range: tenths of a percent
}  // namespace

void SetProgressTiming(ProgressTiming newTiming) { timing = newTiming; }

// What the worker and the window's thread share: only atomics.
struct BackgroundRender::Shared {
    std::atomic<bool> cancel{false};
    std::atomic<int> done{0};  // in steps of the dialog
    std::atomic<int> code{0};
    int systemError = 0;  // the worker's until it is joined
    std::atomic<int> reports{0};  // made so far
    ProgressObserver* observer = nullptr;  // set before the worker starts

    void Cancel()
    {
        cancel.store(true);
        if (observer != nullptr) observer->Canceled();
    }
};

BackgroundRender::BackgroundRender(QWidget* window) : window_(window)
{
    dialogDelay_.setSingleShot(true);
    QObject::connect(&progressTimer_, &QTimer::timeout, &receiver_, [this] { ShowProgress(); });
}

BackgroundRender::~BackgroundRender() { Abandon(); }

bool BackgroundRender::Start(const SynSine& set, const QString& path, const QString& label, Finished finished)
{
    if (Running()) return false;
    auto copy = std::make_shared<SynSine>();
    copy->CopyFrom(set);
    shared_ = std::make_shared<Shared>();
    drawnReports_ = 0;
    finished_ = std::move(finished);
    hold_ = std::make_unique<InputHold>(window_);
    dialogDelay_.disconnect();
    QObject::connect(&dialogDelay_, &QTimer::timeout, &receiver_, [this, label] { ShowDialog(label); });
    dialogDelay_.start(timing.delay);

    const QByteArray fileName = QFile::encodeName(path);
    shared_->observer = timing.observer;
    if (timing.observer != nullptr) timing.observer->Started();
    worker_ = std::thread([shared = shared_, copy, fileName, receiver = &receiver_, this] {
        const RenderProgress progress = [&shared](double done) {
            shared->done.store(static_cast<int>(done * kSteps), std::memory_order_relaxed);
            const int report = shared->reports.fetch_add(1, std::memory_order_relaxed) + 1;
            if (shared->observer != nullptr) shared->observer->Reported(report);
            return !shared->cancel.load(std::memory_order_relaxed);
        };
        RenderStyle style;
        style.progress = progress;
        style.systemError = &shared->systemError;
        shared->code.store(copy->WritetoWAVEFile(fileName.constData(), style));
        // Abandon joins before the receiver goes, so the receiver is alive
        // here; a call still queued when it goes is dropped with it.
        QMetaObject::invokeMethod(receiver, [this] { Done(); }, Qt::QueuedConnection);
    });
    return true;
}

void BackgroundRender::ShowDialog(const QString& label)
{
    if (!Running()) return;
    auto* dialog = new QProgressDialog(label, "キャンセル", 0, kSteps, window_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(window_->window()->windowTitle());
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setMinimumDuration(0);
    // Its own bar, set directly: the dialog's setValue handles events when
    // the dialog is modal, which would run the window's events from inside
    // a timer's.
    auto* bar = new QProgressBar;
    bar->setRange(0, kSteps);
    dialog->setBar(bar);
    bar_ = bar;
    // Its button, Escape and closing it all cancel; the render stops at its next report.
    QObject::connect(dialog, &QProgressDialog::canceled, &receiver_, [shared = shared_] { shared->Cancel(); });
    dialog_ = dialog;
    dialog->show();
    ShowProgress();
    progressTimer_.start(timing.interval);
}

void BackgroundRender::ShowProgress()
{
    if (!dialog_) return;
    // cancel() (Escape, say) sets the flag without a signal: look at it here too.
    if (dialog_->wasCanceled()) {
        shared_->Cancel();
        return;
    }
    // A report counts as shown one look after it was drawn.
    if (shared_->observer != nullptr) shared_->observer->Shown(drawnReports_);
    drawnReports_ = shared_->reports.load(std::memory_order_relaxed);
    if (bar_) bar_->setValue(shared_->done.load(std::memory_order_relaxed));
}

void BackgroundRender::Dismiss()
{
    dialogDelay_.stop();
    progressTimer_.stop();
    if (dialog_) {
        dialog_->disconnect(&receiver_);
        dialog_->close();
        dialog_ = nullptr;
    }
}

void BackgroundRender::Done()
{
    if (!Running()) return;  // abandoned meanwhile
    worker_.join();  // it has nothing left to do but return
    Dismiss();
    // The engine's own code: a cancel that came after the last report found
    // the file written, and the result says so.
    const int result = shared_->code.load();
    Finished finished = std::move(finished_);
    InputHold* hold = hold_.release();
    if (finished) finished(result, shared_->systemError);
    // What the user did meanwhile goes to the window now, after the result.
    if (hold) hold->ReleaseAndDelete();
}

std::optional<int> BackgroundRender::Abandon()
{
    if (!Running()) return std::nullopt;
    shared_->Cancel();
    worker_.join();
    Dismiss();
    finished_ = {};
    // Input held for a window that is going away is dropped, not replayed.
    hold_.reset();
    return shared_->code.load();
}
