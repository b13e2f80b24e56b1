#include "SineKernels.h"

#include <cmath>
#include <initializer_list>

#if defined(KALVO_X86_KERNELS)
#include <sys/platform/x86.h>
#endif

#include "CycleSine.h"
#include "SinePhase.h"

SinePlanTables::SinePlanTables(std::size_t count, double sampleRate)
    : sampleRate_(sampleRate),
      count_(count),
      frequency_(count),
      ratio_(count),
      stepCoefficient_(count),
      laneSin_(count * 2 * kRecurrenceLanes),
      laneCos_(count * 2 * kRecurrenceLanes),
      phaseOffset_(count)
{
}

void FillRecurrenceTables(double frequency, double sampleRate, double& stepCoefficient, double* laneSin,
                          double* laneCos) noexcept
{
    // cos(8 theta) from the exact fraction of a cycle that eight samples make.
    double unused = 0.0, cosine = 0.0;
    cycle_sine::SinCos(CyclesAt(frequency, kRecurrenceLanes, sampleRate), unused, cosine);
    stepCoefficient = 2.0 * cosine;
    for (std::size_t j = 0; j < 2 * kRecurrenceLanes; ++j) {
        cycle_sine::SinCos(CyclesAt(frequency, j, sampleRate), laneSin[j], laneCos[j]);
    }
}

void SinePlanTables::Set(std::size_t m, double frequency, double ratio)
{
    frequency_[m] = frequency;
    ratio_[m] = ratio;
    FillRecurrenceTables(frequency, sampleRate_, stepCoefficient_[m], laneSin_.data() + m * 2 * kRecurrenceLanes,
                         laneCos_.data() + m * 2 * kRecurrenceLanes);
}

void SinePlanTables::Clear(double sampleRate) noexcept
{
    sampleRate_ = sampleRate;
    count_ = 0;
    offsets_ = false;
}

void SinePlanTables::Add(double frequency, double ratio, double phaseOffset) noexcept
{
    Set(count_, frequency, ratio);
    phaseOffset_[count_] = phaseOffset;
    // A plan whose every offset is 0 has none: the kernel then takes each
    // signal at its phase of n, the same values without the addition.
    offsets_ = offsets_ || phaseOffset != 0.0;
    ++count_;
}

SinePlan SinePlanTables::Plan() const noexcept
{
    SinePlan plan;
    plan.sampleRate = sampleRate_;
    plan.count = count_;
    plan.frequency = frequency_.data();
    plan.ratio = ratio_.data();
    plan.stepCoefficient = stepCoefficient_.data();
    plan.laneSin = laneSin_.data();
    plan.laneCos = laneCos_.data();
    plan.phaseOffset = offsets_ ? phaseOffset_.data() : nullptr;
    return plan;
}

double RecurrenceErrorBound()
{
    // With u = 2^-53 and K steps a block: every seed is within 32u of its sine
    // (a sine and cosine within 2u of a phase within 2u of a cycle, the same
    // for j theta, one product sum), the coefficient within 9u of 2 cos(8 theta),
    // and each step adds at most 9u + 3u (without fused multiply-add: two
    // roundings of values up to 2). An error made at step j reaches step k
    // multiplied by at most k - j (Chebyshev polynomials of the second kind are
    // bounded by their degree plus one on [-1, 1]); so
    //   |error| <= 2 K x 32u + K^2 / 2 x 12u.
    constexpr double u = 0x1p-53;
    constexpr double K = static_cast<double>(kRecurrenceSteps);
    return 2.0 * K * 32.0 * u + K * K / 2.0 * 12.0 * u;
}

namespace {
// Whether the processor runs an instruction set's kernels, as glibc sees it:
// what the processor has and the operating system lets programs use, less what
// GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX512F,… takes away. That last part is
// how a machine without an instruction set is tried out on one that has it.
bool InstructionSetRuns(SineKernel kernel)
{
    switch (kernel) {
    case SineKernel::Scalar:
        return true;
#if defined(KALVO_X86_KERNELS)
    case SineKernel::Sse2:
        return CPU_FEATURE_ACTIVE(SSE2);
    case SineKernel::Avx2:
        // The AVX2 kernels use fused multiply-add too.
        return CPU_FEATURE_ACTIVE(AVX2) && CPU_FEATURE_ACTIVE(FMA);
    case SineKernel::Avx512:
        return CPU_FEATURE_ACTIVE(AVX512F);
#endif
    default:
        return false;  // not built for this processor, or no kernel of that number
    }
}

// The kernels compiled for an instruction set the processor runs.
KernelFunctions FunctionsFor(SineKernel kernel)
{
    switch (kernel) {
#if defined(KALVO_X86_KERNELS)
    case SineKernel::Sse2:
        return Sse2Kernels();
    case SineKernel::Avx2:
        return Avx2Kernels();
    case SineKernel::Avx512:
        return Avx512Kernels();
#endif
    default:
        return ScalarKernels();
    }
}
}  // namespace

std::optional<KernelFunctions> KernelFor(SineKernel kernel)
{
    if (!InstructionSetRuns(kernel)) return std::nullopt;
    return FunctionsFor(kernel);
}

bool SineKernelSupported(SineKernel kernel) { return InstructionSetRuns(kernel); }

SineKernel BestSineKernel()
{
    for (SineKernel kernel : {SineKernel::Avx512, SineKernel::Avx2, SineKernel::Sse2}) {
        if (SineKernelSupported(kernel)) return kernel;
    }
    return SineKernel::Scalar;
}
