// Observers of a render's reports (BackgroundRender.h) that hold the render
// where a test needs it; each lets go at once when the render is canceled.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "BackgroundRender.h"

// What both observers share: their state under one lock, and the render's
// thread held until a condition on it holds or the render is canceled.
class HoldingObserver : public ProgressObserver {
public:
    void Canceled() override { Change([this] { canceled_ = true; }); }

protected:
    template <typename F>
    void Change(F change)
    {
        {
            const std::lock_guard lock(mutex_);
            change();
        }
        changed_.notify_all();
    }
    template <typename Condition>
    void HoldUntil(Condition condition)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return canceled_ || condition(); });
    }
    bool canceled_ = false;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
};

// Holds the render at each report until the dialog has shown it, as a render
// slower than the window would be.
class ShownInLockstep : public HoldingObserver {
public:
    void Started() override { Change([this] { shown_ = 0, canceled_ = false; }); }
    void Reported(int report) override { HoldUntil([&] { return shown_ >= report; }); }
    void Shown(int report) override { Change([&] { shown_ = std::max(shown_, report); }); }

private:
    int shown_ = 0;
};

// Holds the render at its reports until the test opens the gate.
class ReportGate : public HoldingObserver {
public:
    void Started() override { Change([this] { canceled_ = false; }); }
    void Reported(int) override { HoldUntil([this] { return open_; }); }
    void Open() { Change([this] { open_ = true; }); }

private:
    bool open_ = false;
};
