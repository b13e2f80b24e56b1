// The one loop every vector kernel runs, written once over a small traits type
// so that all instruction sets perform the same operations in the same order.
// Include only from a file compiled for the traits' instruction set.
#pragma once

#include "SineKernels.h"

// Traits: Vec, kLanes, Set1(double), Iota() (0, 1, 2, …), Add, Mul, Div, Sin, Store(double*, Vec).
template <typename Traits>
inline void SineBlockLoop(const SinePlan& plan, std::uint64_t first, double* out)
{
    using Vec = typename Traits::Vec;
    const Vec rate = Traits::Set1(plan.sampleRate);
    const Vec step = Traits::Set1(static_cast<double>(Traits::kLanes));
    // n stays below 2^32, so it and every lane offset are exact doubles.
    Vec n = Traits::Add(Traits::Set1(static_cast<double>(first)), Traits::Iota());
    for (std::size_t i = 0; i < kKernelBlock; i += Traits::kLanes) {
        const Vec t = Traits::Div(n, rate);
        Vec sum = Traits::Set1(0.0);
        for (std::size_t k = 0; k < plan.count; ++k) {
            const Vec x = Traits::Mul(Traits::Set1(plan.omega[k]), t);
            sum = Traits::Add(sum, Traits::Mul(Traits::Sin(x), Traits::Set1(plan.ratio[k])));
        }
        Traits::Store(out + i, sum);
        n = Traits::Add(n, step);
    }
}
