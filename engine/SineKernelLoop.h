// The loops every kernel runs, written once over a small traits type so that
// all instruction sets perform the same operations in the same order.
// Include only from a file compiled for the traits' instruction set.
//
// Traits: Vec, kLanes, kGroup (signals whose recurrences stay in registers
// together), Set1, Iota (0, 1, 2, …), Load, Store, Add, Mul, Div,
// MulAdd(a, b, c) = a b + c and MulSub(a, b, c) = a b - c (fused where the
// instruction set has it), Max(a, b) (b when a is NaN), Min, Abs, and
// StorePcm16 / StorePcm8, which truncate kLanes values already within the
// sample's range and store them as little-endian 16-bit or as 8-bit samples
// (SineTraits*.h).
#pragma once

#include <algorithm>
#include <cmath>

#include "CycleSine.h"
#include "LittleEndian.h"
#include "SineKernels.h"
#include "SinePhase.h"

namespace kernel_loops {

// GC signals from m0 on, added into out (or written there when first): their
// lanes seeded from the sine and cosine of the block's starting phase, then
// stepped through the block.
template <typename Traits, std::size_t GC>
void RecurrenceGroup(const SinePlan& plan, std::size_t m0, const double* sinStart, const double* cosStart,
                     bool first, double* out)
{
    using Vec = typename Traits::Vec;
    constexpr std::size_t W = Traits::kLanes;
    constexpr std::size_t V = kRecurrenceLanes / W;  // vectors per eight lanes
    Vec previous[GC][V];
    Vec current[GC][V];
    Vec coefficient[GC];
    Vec ratio[GC];
#pragma GCC unroll 16
    for (std::size_t g = 0; g < GC; ++g) {
        const std::size_t m = m0 + g;
        coefficient[g] = Traits::Set1(plan.stepCoefficient[m]);
        ratio[g] = Traits::Set1(plan.ratio[m]);
        const double* sinJ = plan.laneSin + m * 2 * kRecurrenceLanes;
        const double* cosJ = plan.laneCos + m * 2 * kRecurrenceLanes;
        const Vec s = Traits::Set1(sinStart[g]);
        const Vec c = Traits::Set1(cosStart[g]);
        // sin(phi + j theta) = sin phi cos j theta + cos phi sin j theta
#pragma GCC unroll 16
        for (std::size_t v = 0; v < V; ++v) {
            previous[g][v] = Traits::Add(Traits::Mul(s, Traits::Load(cosJ + v * W)),
                                         Traits::Mul(c, Traits::Load(sinJ + v * W)));
            current[g][v] = Traits::Add(Traits::Mul(s, Traits::Load(cosJ + kRecurrenceLanes + v * W)),
                                        Traits::Mul(c, Traits::Load(sinJ + kRecurrenceLanes + v * W)));
        }
    }
    for (std::size_t k = 0; k < kRecurrenceSteps; ++k) {
        double* at = out + k * kRecurrenceLanes;
#pragma GCC unroll 16
        for (std::size_t v = 0; v < V; ++v) {
            Vec sum = first ? Traits::Set1(0.0) : Traits::Load(at + v * W);
#pragma GCC unroll 16
            for (std::size_t g = 0; g < GC; ++g) sum = Traits::MulAdd(ratio[g], previous[g][v], sum);
            Traits::Store(at + v * W, sum);
        }
#pragma GCC unroll 16
        for (std::size_t g = 0; g < GC; ++g) {
#pragma GCC unroll 16
            for (std::size_t v = 0; v < V; ++v) {
                const Vec next = Traits::MulSub(coefficient[g], current[g][v], previous[g][v]);
                previous[g][v] = current[g][v];
                current[g][v] = next;
            }
        }
    }
}

// A group of count (1 … GC) signals, with its register layout fixed at compile time.
template <typename Traits, std::size_t GC>
void RecurrenceGroupOf(std::size_t count, const SinePlan& plan, std::size_t m0, const double* sinStart,
                       const double* cosStart, bool first, double* out)
{
    if constexpr (GC > 1) {
        if (count < GC) {
            RecurrenceGroupOf<Traits, GC - 1>(count, plan, m0, sinStart, cosStart, first, out);
            return;
        }
    }
    RecurrenceGroup<Traits, GC>(plan, m0, sinStart, cosStart, first, out);
}

template <typename Traits>
void RecurrenceBlock(const SinePlan& plan, std::uint64_t first, double* out)
{
    constexpr std::size_t W = Traits::kLanes;
    constexpr std::size_t kBatch = 64;  // signals seeded together
    if (plan.count == 0) {
        std::fill(out, out + kKernelBlock, 0.0);
        return;
    }
    using Vec = typename Traits::Vec;
    alignas(64) double remainder[kBatch];
    alignas(64) double sinPart[kBatch];
    alignas(64) double cosPart[kBatch];
    alignas(64) double sinStart[kBatch];
    alignas(64) double cosStart[kBatch];
    int quarter[kBatch];
    for (std::size_t b0 = 0; b0 < plan.count; b0 += kBatch) {
        const std::size_t batch = std::min(kBatch, plan.count - b0);
        // The phase of the block's first sample, exactly, as a remainder and a quarter of a cycle ...
        for (std::size_t m = 0; m < batch; ++m) {
            double cycles = CyclesAt(plan.frequency[b0 + m], first, plan.sampleRate);
            // Up to two cycles: the reduction takes whole quarters of any count.
            if (plan.phaseOffset != nullptr) cycles += plan.phaseOffset[b0 + m];
            remainder[m] = cycle_sine::Reduce(cycles, quarter[m]);
        }
        std::fill(remainder + batch, remainder + kBatch, 0.0);
        // ... the remainder's sine and cosine, a vector of signals at a time ...
        for (std::size_t m = 0; m < batch; m += W) {
            const Vec r = Traits::Load(remainder + m);
            const Vec r2 = Traits::Mul(r, r);
            Vec sine = Traits::Set1(cycle_sine::kSin[8]);
            for (int i = 7; i >= 0; --i) sine = Traits::Add(Traits::Mul(sine, r2), Traits::Set1(cycle_sine::kSin[i]));
            Vec cosine = Traits::Set1(cycle_sine::kCos[9]);
            for (int i = 8; i >= 0; --i)
                cosine = Traits::Add(Traits::Mul(cosine, r2), Traits::Set1(cycle_sine::kCos[i]));
            Traits::Store(sinPart + m, Traits::Mul(sine, r));
            Traits::Store(cosPart + m, cosine);
        }
        // ... turned by the quarter.
        for (std::size_t m = 0; m < batch; ++m) {
            cycle_sine::Rotate(quarter[m], sinPart[m], cosPart[m], sinStart[m], cosStart[m]);
        }
        for (std::size_t g0 = 0; g0 < batch; g0 += Traits::kGroup) {
            RecurrenceGroupOf<Traits, Traits::kGroup>(std::min(Traits::kGroup, batch - g0), plan, b0 + g0,
                                                      sinStart + g0, cosStart + g0, b0 + g0 == 0, out);
        }
    }
}

template <typename Traits>
double PeakLoop(const double* s, std::size_t count, double peak)
{
    using Vec = typename Traits::Vec;
    constexpr std::size_t W = Traits::kLanes;
    std::size_t i = 0;
    Vec largest = Traits::Set1(peak);
    for (; i + W <= count; i += W) largest = Traits::Max(Traits::Abs(Traits::Load(s + i)), largest);
    alignas(64) double lanes[W];
    Traits::Store(lanes, largest);
    for (double lane : lanes) peak = std::max(peak, lane);
    for (; i < count; ++i) peak = std::max(peak, std::fabs(s[i]));
    return peak;
}

template <typename Traits>
std::size_t EncodeLoop(const double* s, std::size_t count, const SampleFormat& format, double amp,
                       std::uint16_t bytes, unsigned char* out)
{
    using Vec = typename Traits::Vec;
    constexpr std::size_t W = Traits::kLanes;
    const Vec a = Traits::Set1(amp);
    const Vec g = Traits::Set1(format.g);
    const Vec zero = Traits::Set1(format.zeroLevel);
    const Vec lowest = Traits::Set1(format.lowest);
    const Vec highest = Traits::Set1(format.highest);
    // Quantize's operations, in its order; Max puts a NaN at the lowest value as it does.
    auto clamped = [&](std::size_t i) {
        const Vec v = Traits::Add(Traits::Mul(a, Traits::Mul(Traits::Load(s + i), g)), zero);
        return Traits::Min(Traits::Max(v, lowest), highest);
    };
    std::size_t i = 0;
    if (bytes == 2) {
        for (; i + W <= count; i += W) Traits::StorePcm16(clamped(i), out + 2 * i);
    } else if (bytes == 1) {
        for (; i + W <= count; i += W) Traits::StorePcm8(clamped(i), out + i);
    }
    for (; i < count; ++i) {
        const std::int32_t value = format.Quantize(amp, s[i]);
        for (std::uint16_t k = 0; k < bytes; ++k) out[i * bytes + k] = LittleEndianByte(value, k);
    }
    return count * bytes;
}

template <typename Traits>
KernelFunctions MakeKernels()
{
    return {RecurrenceBlock<Traits>, PeakLoop<Traits>, EncodeLoop<Traits>};
}

}  // namespace kernel_loops
