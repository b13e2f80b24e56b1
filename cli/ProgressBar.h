// A bar on a terminal for renders that take a while: drawn only once the
// render has run for a moment, so that a short one shows nothing, and then at
// most ten times a second. Plain C++.
#pragma once

#include <chrono>
#include <cstdio>

class ProgressBar {
public:
    /// How long a render runs before its bar is drawn.
    static constexpr std::chrono::milliseconds kAfter{1000};

    /// Draws on out when draw is set (someone watches a terminal there), once
    /// after has passed since construction.
    ProgressBar(std::FILE* out, bool draw, std::chrono::milliseconds after = kAfter);
    /// Ends a drawn bar's line.
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    /// How far the render is, 0 to 1; the end is always drawn.
    void Report(double done);

private:
    std::FILE* out_;
    bool draw_;
    std::chrono::milliseconds after_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point last_;
};
