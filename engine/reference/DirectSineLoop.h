// The direct sines: SLEEF's 1-ULP sine of (2 pi f) x (n / fs) for every
// sample, each lane performing exactly the operations of the straightforward
// loop, in the same order:
//   t = n / fs;  sum = 0;  for each sounding k: sum = sum + sin((2 pi f[k]) * t) * ratio[k]
// Include only from a file compiled for the traits' instruction set.
#pragma once

#include <optional>

#include "SampleFormat.h"
#include "SineKernels.h"
#include "SleefLibrary.h"

namespace direct_sines {

// Sine::Get() gives SLEEF's sine for the traits' vector, looked up once and
// only read afterwards, so that renders running at once share nothing they write.
template <typename Traits, typename Sine>
void DirectBlock(const SinePlan& plan, std::uint64_t first, double* out)
{
    using Vec = typename Traits::Vec;
    const auto sine = Sine::Get();
    const Vec rate = Traits::Set1(plan.sampleRate);
    const Vec step = Traits::Set1(static_cast<double>(Traits::kLanes));
    // n stays below 2^32, so it and every lane offset are exact doubles.
    Vec n = Traits::Add(Traits::Set1(static_cast<double>(first)), Traits::Iota());
    for (std::size_t i = 0; i < kKernelBlock; i += Traits::kLanes) {
        const Vec t = Traits::Div(n, rate);
        Vec sum = Traits::Set1(0.0);
        for (std::size_t k = 0; k < plan.count; ++k) {
            const Vec x = Traits::Mul(Traits::Set1(kTwoPi * plan.frequency[k]), t);
            sum = Traits::Add(sum, Traits::Mul(sine(x), Traits::Set1(plan.ratio[k])));
        }
        Traits::Store(out + i, sum);
        n = Traits::Add(n, step);
    }
}

// The SLEEF sine of the given name, cast to the traits' vector function.
template <typename Traits>
auto SleefSine(const char* name)
{
    using Vec = typename Traits::Vec;
    return reinterpret_cast<Vec (*)(Vec)>(SleefFunction(name));
}

// The recurrence kernel's peak and encoding with the direct sines in place
// of its own; nothing without SLEEF's sine.
template <typename Traits, typename Sine>
std::optional<KernelFunctions> DirectKernels(KernelFunctions recurrence)
{
    if (Sine::Get() == nullptr) return std::nullopt;
    recurrence.sines = DirectBlock<Traits, Sine>;
    return recurrence;
}

}  // namespace direct_sines
