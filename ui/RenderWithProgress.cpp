#include "RenderWithProgress.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProgressDialog>
#include <QWidget>

#include <memory>

#include "SynSine.h"

namespace {
ProgressTiming timing;
constexpr int kSteps = 1000;  // the dialog's range: tenths of a percent
}  // namespace

void SetProgressTiming(ProgressTiming newTiming) { timing = newTiming; }

int RenderWithProgress(QWidget* parent, const SynSine& set, const QString& path, const QString& label)
{
    QElapsedTimer clock;
    clock.start();
    qint64 lastEvents = -1;
    std::unique_ptr<QProgressDialog> dialog;
    const RenderProgress progress = [&](double done) {
        const qint64 now = clock.elapsed();
        // Until the dialog is up no event is handled at all: it is modal,
        // and the window must not take a click in the middle of its own handler.
        if (!dialog) {
            if (now < timing.delay) return true;
            dialog = std::make_unique<QProgressDialog>(label, "キャンセル", 0, kSteps, parent);
            if (parent != nullptr) dialog->setWindowTitle(parent->window()->windowTitle());
            dialog->setWindowModality(Qt::ApplicationModal);
            dialog->setAutoClose(false);
            dialog->setAutoReset(false);
            dialog->setMinimumDuration(0);
            dialog->show();
        } else if (now - lastEvents < timing.interval) {
            return !dialog->wasCanceled();
        }
        dialog->setValue(static_cast<int>(done * kSteps));
        QCoreApplication::processEvents();
        lastEvents = clock.elapsed();
        // Its button, Escape and closing it all cancel.
        return !dialog->wasCanceled();
    };
    return set.WritetoWAVEFile(QFile::encodeName(path).constData(), progress);
}
