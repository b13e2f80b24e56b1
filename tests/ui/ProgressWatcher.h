// Watches for the render's progress dialog while the test waits for the render
// to end, and cancels it at a chosen point. While it lives the dialog appears
// as soon as the render has started and shows every report.
#pragma once

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <optional>

#include "BackgroundRender.h"
#include "ProgressObservers.h"

class ProgressWatcher {
public:
    /// cancelAbove: cancel at the first look at which the dialog's value
    /// (0 … 1000) exceeds it; none: let the render finish.
    explicit ProgressWatcher(std::optional<int> cancelAbove) : cancelAbove_(cancelAbove)
    {
        SetProgressTiming({0, 0, &lockstep_});
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
        timer_.start();
    }
    ~ProgressWatcher() { SetProgressTiming({}); }
    ProgressWatcher(const ProgressWatcher&) = delete;
    ProgressWatcher& operator=(const ProgressWatcher&) = delete;

    bool appeared = false;
    QString label, title, cancelText;
    std::optional<int> canceledAt;

private:
    void Look()
    {
        auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible()) return;
        appeared = true;
        label = dialog->labelText();
        title = dialog->windowTitle();
        if (auto* button = dialog->findChild<QPushButton*>()) cancelText = button->text();
        if (cancelAbove_ && !canceledAt && dialog->value() > *cancelAbove_) {
            canceledAt = dialog->value();
            dialog->cancel();
        }
    }

    std::optional<int> cancelAbove_;
    ShownInLockstep lockstep_;
    QTimer timer_;
};
