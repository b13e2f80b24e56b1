// A sum of harmonics of one fundamental is one period of a fixed function:
// this tabulates that period once, so that a band-limited waveform costs the
// same per sample however many partials it has. At each of M knots (a power
// of two) the table holds the function's Taylor coefficients to degree 7,
// worked out exactly from the partials by inverse FFTs (the derivatives of a
// sum of sines are sums of sines); a value is the polynomial of the nearest
// knot, at most half a knot away. M is the smallest that keeps the Taylor
// remainder, summed over the partials, below 5e-10 of the sum's RMS, so a
// sample is within 1e-9 of full scale of the sum of its partials. Plain C++.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

/// One partial of a periodic tone: harmonic order (1 = the fundamental) and
/// amplitude (below 0: inverted), a sine starting at phase 0.
struct Partial {
    std::uint64_t order = 1;
    double amplitude = 0.0;
};

class PeriodTable {
public:
    /// Taylor coefficients per knot: degree 7, one cache line of doubles.
    static constexpr std::size_t kCoefficients = 8;
    /// The most memory a table may take, its building's scratch included.
    static constexpr std::size_t kMaxBytes = std::size_t{64} << 20;
    /// What one knot costs: its coefficients and its share of the scratch.
    static constexpr std::size_t kBytesPerKnot = kCoefficients * sizeof(double) + 2 * sizeof(double);
    /// The most knots within kMaxBytes; every order must lie below half of them.
    static constexpr std::size_t kMostKnots = [] {
        std::size_t knots = 1;
        while (2 * knots * kBytesPerKnot <= kMaxBytes) knots *= 2;
        return knots;
    }();

    /// The knots a table of harmonics needs (a power of two), or 0 when its
    /// memory would pass kMaxBytes or there is nothing to tabulate.
    static std::size_t KnotsFor(const std::vector<Partial>& harmonics);

    /// Tabulates the harmonics. Throws std::length_error where KnotsFor is 0,
    /// std::bad_alloc when memory runs out.
    explicit PeriodTable(const std::vector<Partial>& harmonics);

    /// The sum of the harmonics at cycles (a fraction of the period, 0 … 1).
    double At(double cycles) const noexcept
    {
        const double position = cycles * static_cast<double>(knots_);  // exact: knots_ is a power of two
        // position is not negative: truncation is the floor, and a quick one.
        const auto whole = static_cast<std::int64_t>(position + 0.5);
        const double u = position - static_cast<double>(whole);  // exact, within ±1/2 (and a rounding of the sum)
        const std::size_t knot = static_cast<std::size_t>(whole) & (knots_ - 1);
        const double* c = coefficients_.data() + knot * kCoefficients;
        double value = c[7];
        for (int k = 6; k >= 0; --k) value = value * u + c[k];
        return value;
    }

    /// At for each of count phases in place: values[i] = At(values[i]).
    void Values(double* values, std::size_t count) const noexcept;

    std::size_t Knots() const noexcept { return knots_; }

private:
    std::size_t knots_;
    std::vector<double> coefficients_;  // knot j's kCoefficients, in units of the knot spacing
};
