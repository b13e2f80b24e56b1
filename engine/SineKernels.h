// The unscaled samples s(n) of a block of consecutive n, and the two things
// the passes do with them (the peak, and the quantized bytes), each compiled
// for an instruction set of its own.
//
// s(n) = sum over sounding k of ratio[k] x sin(2 pi f[k] n / fs) comes from a
// recurrence: a sine at a fixed frequency obeys
//   v(n + 8) = c v(n) - v(n - 8) with c = 2 cos(8 theta), theta = 2 pi f / fs.
// Eight lanes of consecutive samples step eight samples at a time, so each
// signal costs one multiply-add per eight samples, and one more to add it,
// weighted, to the sum (in signal order). At the start of every block of
// kKernelBlock samples, counted from n = 0, each lane is seeded afresh from
// the exact phase of the block's first sample (SinePhase.h) by angle
// addition, so a sample depends on n alone: any thread count and any
// chunking give the same bytes, and the error of the recurrence is bounded
// by the block's length (see RecurrenceErrorBound).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "SampleFormat.h"

/// Samples per kernel call, and the distance between two seedings of the
/// recurrence: a multiple of every vector width.
inline constexpr std::size_t kKernelBlock = 4096;
/// Lanes of the recurrence: samples n, n + 1, … n + 7 step together by 8.
inline constexpr std::size_t kRecurrenceLanes = 8;
/// Steps of the recurrence in one block (its first two values are seeds).
inline constexpr std::size_t kRecurrenceSteps = kKernelBlock / kRecurrenceLanes;

/// The sounding signals of one render, in Map order.
struct SinePlan {
    double sampleRate = 0.0;
    std::size_t count = 0;
    const double* frequency = nullptr;
    const double* ratio = nullptr;
    /// The recurrence's coefficient 2 cos(8 theta) per signal.
    const double* stepCoefficient = nullptr;
    /// Per signal 2 x kRecurrenceLanes values each: sin and cos of j theta,
    /// j = 0 … 15, to turn a block's starting phase into the two seeds of every lane.
    const double* laneSin = nullptr;
    const double* laneCos = nullptr;
    /// Per signal a fraction of a cycle added to its phase, so that a tone
    /// whose frequency changed while playing goes on from where it was; none
    /// (every tone at its phase of n) when null.
    const double* phaseOffset = nullptr;
};

/// One signal's recurrence tables: the coefficient 2 cos(8 theta), and sin
/// and cos of j theta for j = 0 … 2 x kRecurrenceLanes - 1 into laneSin and laneCos.
void FillRecurrenceTables(double frequency, double sampleRate, double& stepCoefficient, double* laneSin,
                          double* laneCos) noexcept;

/// The storage behind a SinePlan: every render's, and the live sound's. All
/// of it is allocated by the constructor, so that the live sound's thread can
/// make its plans anew without allocating.
class SinePlanTables {
public:
    /// Room for count signals, all of them in the plan. Throws std::bad_alloc.
    SinePlanTables(std::size_t count, double sampleRate);
    /// Sets signal m; every m below count before Plan() is used.
    void Set(std::size_t m, double frequency, double ratio);
    /// Empties the plan, for signals at sampleRate to be added.
    void Clear(double sampleRate) noexcept;
    /// Adds a signal whose phase is phaseOffset cycles ahead of its phase at n
    /// (SinePlan::phaseOffset); no more than the room made.
    void Add(double frequency, double ratio, double phaseOffset) noexcept;
    SinePlan Plan() const noexcept;
    std::size_t Count() const noexcept { return count_; }

private:
    double sampleRate_;
    std::size_t count_;
    bool offsets_ = false;  // a signal was added with a phase offset other than 0
    std::vector<double> frequency_, ratio_, stepCoefficient_, laneSin_, laneCos_, phaseOffset_;
};

/// The largest difference between the recurrence's value of one signal (ratio
/// 1) and the exact sine anywhere in a block: the error of its seeds grows at
/// most linearly with the steps, the rounding of each step at most linearly
/// from where it was made.
double RecurrenceErrorBound();

/// The recurrence compiled for each instruction set.
enum class SineKernel : int { Scalar, Sse2, Avx2, Avx512 };

/// Writes s(first + i) into out[i] for i below kKernelBlock; first is a multiple of kKernelBlock.
using SineBlockFunction = void (*)(const SinePlan& plan, std::uint64_t first, double* out);
/// The larger of peak and the largest |s[i]| for i below count.
using PeakFunction = double (*)(const double* s, std::size_t count, double peak);
/// Writes format.Quantize(amp, s[i]) for i below count, each in bytes little-endian
/// bytes (1 or 2), into out; returns the bytes written.
using EncodeFunction = std::size_t (*)(const double* s, std::size_t count, const SampleFormat& format, double amp,
                                       std::uint16_t bytes, unsigned char* out);

struct KernelFunctions {
    SineBlockFunction sines = nullptr;
    PeakFunction peak = nullptr;
    EncodeFunction encode = nullptr;

    /// Writes s(first + i) into out[i] for i below kKernelBlock; first is a multiple of kKernelBlock.
    void Sines(const SinePlan& plan, std::uint64_t first, double* out) const { sines(plan, first, out); }
};

/// The recurrence of the widest instruction set this processor runs.
SineKernel BestSineKernel();
/// Whether the processor has the kernel's instruction set (as glibc reports
/// it, see SineKernels.cpp).
bool SineKernelSupported(SineKernel kernel);
/// The functions of a kernel this machine runs; nothing for any other.
std::optional<KernelFunctions> KernelFor(SineKernel kernel);

// The kernels, each instruction set's in a file of its own.
KernelFunctions ScalarKernels();
KernelFunctions Sse2Kernels();
KernelFunctions Avx2Kernels();
KernelFunctions Avx512Kernels();
