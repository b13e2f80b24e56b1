// Observers of a render's reports (BackgroundRender.h) that hold the render
// where a test needs it; each lets go at once when the render is canceled.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "BackgroundRender.h"

// Holds the render at each report until the dialog has shown it, as a render
// slower than the window would be.
class ShownInLockstep : public ProgressObserver {
public:
    void Started() override { Change([this] { shown_ = 0, canceled_ = false; }); }
    void Reported(int report) override
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return shown_ >= report || canceled_; });
    }
    void Shown(int report) override { Change([&] { shown_ = std::max(shown_, report); }); }
    void Canceled() override { Change([this] { canceled_ = true; }); }

private:
    template <typename F>
    void Change(F change)
    {
        {
            const std::lock_guard lock(mutex_);
            change();
        }
        changed_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    int shown_ = 0;
    bool canceled_ = false;
};

// Holds the render at its reports until the test opens the gate.
class ReportGate : public ProgressObserver {
public:
    void Started() override { Change([this] { canceled_ = false; }); }
    void Reported(int) override
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return open_ || canceled_; });
    }
    void Canceled() override { Change([this] { canceled_ = true; }); }
    void Open() { Change([this] { open_ = true; }); }

private:
    template <typename F>
    void Change(F change)
    {
        {
            const std::lock_guard lock(mutex_);
            change();
        }
        changed_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    bool canceled_ = false;
};
