// Band-limited interpolation from one sampling rate to another: a windowed
// sinc, 16 zero crossings each side, its cutoff at the lower rate's half, so
// that sound at one rate plays at another as an ideal converter would play
// it, without images or aliases above the floor of 16-bit samples. The table
// is made once; asking for a value allocates nothing and takes no lock, so
// the audio thread may do it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class SincResampler {
public:
    /// Zero crossings of the sinc on each side of its centre.
    static constexpr int kZeroCrossings = 16;

    SincResampler();

    /// Values at inRate become values at outRate (rates above 0).
    void SetRates(std::uint32_t inRate, std::uint32_t outRate) noexcept;
    /// Input samples needed on each side of an output's time.
    int HalfWidth() const noexcept { return halfWidth_; }

    /// The value at input time whole + fraction (0 <= fraction < 1) from the
    /// samples x[i] = ring[i & mask], i from whole - HalfWidth() + 1 to whole + HalfWidth().
    double At(const double* ring, std::size_t mask, std::uint64_t whole, double fraction) const noexcept;

private:
    /// The windowed sinc at |u| zero crossings, linearly between table steps.
    double Kernel(double u) const noexcept;

    static constexpr int kStepsPerCrossing = 512;
    std::vector<double> table_;
    double cutoff_ = 1.0;  ///< the lower rate over the input rate
    int halfWidth_ = kZeroCrossings;
};
