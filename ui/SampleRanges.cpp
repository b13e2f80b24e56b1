#include "SampleRanges.h"

#include <algorithm>

namespace {

SampleRanges::Span Join(SampleRanges::Span a, SampleRanges::Span b)
{
    return {std::min(a.low, b.low), std::max(a.high, b.high)};
}

}  // namespace

SampleRanges::SampleRanges(const std::vector<std::int32_t>& samples)
{
    if (samples.empty()) return;
    std::vector<Span> level(samples.size());
    std::transform(samples.begin(), samples.end(), level.begin(), [](std::int32_t v) { return Span{v, v}; });
    levels_.push_back(std::move(level));
    while (levels_.back().size() > 1) {
        const std::vector<Span>& below = levels_.back();
        std::vector<Span> above((below.size() + 1) / 2);
        for (std::size_t j = 0; j < above.size(); ++j) {
            above[j] = 2 * j + 1 < below.size() ? Join(below[2 * j], below[2 * j + 1]) : below[2 * j];
        }
        levels_.push_back(std::move(above));
    }
}

SampleRanges::Span SampleRanges::Of(std::size_t first, std::size_t end) const
{
    Span span{levels_[0][first].low, levels_[0][first].high};
    // Bottom up: a block on either edge that its pair does not cover is taken
    // whole; what remains pairs up exactly on the level above.
    for (std::size_t k = 0; first < end; ++k, first /= 2, end /= 2) {
        if (first % 2 == 1) span = Join(span, levels_[k][first++]);
        if (end % 2 == 1) span = Join(span, levels_[k][--end]);
    }
    return span;
}
