// The fallback for processors without a vector unit SLEEF knows: one lane.
#include <sleef.h>

#include "SineKernelLoop.h"

namespace {
struct Scalar {
    using Vec = double;
    static constexpr std::size_t kLanes = 1;
    static Vec Set1(double v) { return v; }
    static Vec Iota() { return 0.0; }
    static Vec Add(Vec a, Vec b) { return a + b; }
    static Vec Mul(Vec a, Vec b) { return a * b; }
    static Vec Div(Vec a, Vec b) { return a / b; }
    static Vec Sin(Vec x) { return Sleef_sind1_u10purec(x); }
    static void Store(double* out, Vec v) { *out = v; }
};
}  // namespace

void SineBlockScalar(const SinePlan& plan, std::uint64_t first, double* out) { SineBlockLoop<Scalar>(plan, first, out); }
