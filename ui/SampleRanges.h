// The lowest and highest of any run of samples, found in a time that grows
// with the logarithm of the run, not with its length: what a waveform drawn as
// one vertical stroke per pixel column needs, at whatever width it is drawn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class SampleRanges {
public:
    struct Span {
        std::int32_t low = 0;
        std::int32_t high = 0;
        bool operator==(const Span&) const = default;
    };

    SampleRanges() = default;
    /// Builds the summary: about twice the samples' memory, once per picture.
    explicit SampleRanges(const std::vector<std::int32_t>& samples);

    std::size_t Count() const { return levels_.empty() ? 0 : levels_.front().size(); }
    /// The lowest and highest of samples first … end - 1 (first < end ≤ Count()).
    Span Of(std::size_t first, std::size_t end) const;

private:
    /// levels_[k][j]: the span of samples j·2^k … (j + 1)·2^k - 1 (fewer at the end).
    std::vector<std::vector<Span>> levels_;
};
