/*
 * Draws a text bar that rewrites its own line through a leading carriage return.
 */
#include "ProgressBar.h"

#include <string>

#include "Messages.h"

ProgressBar::ProgressBar(std::FILE* out, bool draw, std::chrono::milliseconds after)
    : out_(out), draw_(draw), after_(after)
{
}

ProgressBar::~ProgressBar()
{
    if (drawn_) std::fputs("\n", out_);
}

void ProgressBar::Report(double done)
{
    if (!draw_) return;
    const auto now = std::chrono::steady_clock::now();
    // A done of 1.0 skips the 100 ms spacing but not the initial delay.
    if (now - start_ < after_ || (drawn_ && now - last_ < std::chrono::milliseconds(100) && done < 1.0)) return;
    constexpr int kWidth = 40;
    // done has to stay within 0 to 1, or a negative count becomes a huge string size.
    const int filled = static_cast<int>(done * kWidth);
    std::fprintf(out_, "\r%s [%s%s] %3d%%", _("writing"), std::string(filled, '#').c_str(),
                 std::string(kWidth - filled, ' ').c_str(), static_cast<int>(done * 100.0));
    std::fflush(out_);
    drawn_ = true;
    last_ = now;
}
