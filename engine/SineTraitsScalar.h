// One lane and plain arithmetic: the operations of the portable kernels,
// which do all the work on processors without one of the vector kernels.
// The traits SineKernelLoop.h runs on: include only from a file compiled for
// this instruction set.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "LittleEndian.h"

namespace kernel_traits {
struct Scalar {
    using Vec = double;
    static constexpr std::size_t kLanes = 1;
    static constexpr std::size_t kGroup = 1;
    static Vec Set1(double v) { return v; }
    static Vec Iota() { return 0.0; }
    static Vec Load(const double* in) { return *in; }
    static void Store(double* out, Vec v) { *out = v; }
    static Vec Add(Vec a, Vec b) { return a + b; }
    static Vec Mul(Vec a, Vec b) { return a * b; }
    static Vec Div(Vec a, Vec b) { return a / b; }
    static Vec MulAdd(Vec a, Vec b, Vec c) { return a * b + c; }  // never fused: -ffp-contract=off
    static Vec MulSub(Vec a, Vec b, Vec c) { return a * b - c; }
    static Vec Max(Vec a, Vec b) { return a > b ? a : b; }
    static Vec Min(Vec a, Vec b) { return a < b ? a : b; }
    static Vec Abs(Vec a) { return std::fabs(a); }
    static void StorePcm16(Vec v, unsigned char* out)
    {
        const auto value = static_cast<std::int32_t>(v);
        out[0] = LittleEndianByte(value, 0);
        out[1] = LittleEndianByte(value, 1);
    }
    static void StorePcm8(Vec v, unsigned char* out) { out[0] = LittleEndianByte(static_cast<std::int32_t>(v), 0); }
};
}  // namespace kernel_traits
