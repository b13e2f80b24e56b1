// The sine kernels one block at a time: every kernel against the exact sine
// (worked out in 113-bit arithmetic, not by our phase code), at block edges,
// far into a long sound, near half the sampling rate and at 0.01 Hz; and the
// passes giving the same bytes whatever the threads and the chunk size.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "ParallelRender.h"
#include "ReferenceRender.h"
#include "SineKernels.h"
#include "WideMath.h"

namespace {

// sin(2 pi f n / fs) with f x n held exactly (53 + 32 bits fit in 113).
double ExactSine(double frequency, std::uint64_t n, double sampleRate)
{
    const Wide cycles = WideFmod(static_cast<Wide>(frequency) * static_cast<Wide>(n), static_cast<Wide>(sampleRate)) /
                        static_cast<Wide>(sampleRate);
    return static_cast<double>(WideSin(2 * kWidePi * cycles));
}

struct Tone {
    const char* what;
    double frequency;
    double sampleRate;
};

const Tone kTones[] = {
    {"440 Hz at 44.1 kHz", 440.0, 44100.0},
    {"an irregular frequency", 1234.5678901, 48000.0},
    {"just below half the rate", 23999.9, 48000.0},
    {"an eighth of the rate: the coefficient is 2 cos(pi)", 6000.0, 48000.0},
    {"a sixteenth of the rate: 2 cos(pi / 2)", 3000.0, 48000.0},
    {"0.01 Hz", 0.01, 48000.0},
    {"half the rate of 8 kHz, less a hundredth", 3999.99, 8000.0},
};

// Blocks at the start, the second block (a seeding inside a tone), and near
// the last sample a WAVE file can hold.
const std::uint64_t kBlocks[] = {0, kKernelBlock, 1000 * kKernelBlock,
                                 (0xFFFFFFFFULL / kKernelBlock - 1) * kKernelBlock};

TEST(SineKernels, EveryKernelFollowsTheExactSine)
{
    if (!kHaveWide) GTEST_SKIP() << "no 113-bit arithmetic on this machine";
    std::vector<double> out(kKernelBlock);
    for (ComparedKernel kernel : kAllComparedKernels) {
        const std::optional<KernelFunctions> functions = ComparedKernelFor(kernel);
        if (!functions) continue;
        const bool recurrence = std::string(ComparedKernelName(kernel)).starts_with("recurrence");
        for (const Tone& tone : kTones) {
            SCOPED_TRACE(testing::Message() << ComparedKernelName(kernel) << ", " << tone.what);
            SinePlanTables tables(1, tone.sampleRate);
            tables.Set(0, tone.frequency, 1.0);
            double worst = 0.0;
            for (std::uint64_t first : kBlocks) {
                functions->Sines(tables.Plan(), first, out.data());
                for (std::size_t i = 0; i < kKernelBlock; ++i) {
                    worst = std::max(worst, std::fabs(out[i] - ExactSine(tone.frequency, first + i, tone.sampleRate)));
                }
            }
            if (recurrence) {
                EXPECT_LE(worst, RecurrenceErrorBound());
            } else {
                // The direct sines share the reference's phase (2 pi f) x (n / fs),
                // whose rounding grows with n: about 1e-6 at the end of a long file.
                EXPECT_LE(worst, 1e-5);
            }
        }
    }
}

TEST(SineKernels, WeightsAddInSignalOrder)
{
    // Twenty signals and more than one register group: the block equals the
    // weighted sum of the signals computed one at a time, to the rounding of the sum.
    SinePlanTables all(23, 48000.0);
    std::vector<SinePlanTables> single;
    for (std::size_t m = 0; m < 23; ++m) {
        const double frequency = 97.0 * (m + 1) + 0.123 * m;
        const double ratio = 1.0 / (1.0 + m);
        all.Set(m, frequency, ratio);
        single.emplace_back(1, 48000.0);
        single.back().Set(0, frequency, ratio);
    }
    std::vector<double> sum(kKernelBlock), part(kKernelBlock), expected(kKernelBlock);
    for (ComparedKernel kernel : kAllComparedKernels) {
        const std::optional<KernelFunctions> functions = ComparedKernelFor(kernel);
        if (!functions) continue;
        SCOPED_TRACE(ComparedKernelName(kernel));
        functions->Sines(all.Plan(), 7 * kKernelBlock, sum.data());
        std::fill(expected.begin(), expected.end(), 0.0);
        for (const SinePlanTables& one : single) {
            functions->Sines(one.Plan(), 7 * kKernelBlock, part.data());
            for (std::size_t i = 0; i < kKernelBlock; ++i) expected[i] += part[i];
        }
        for (std::size_t i = 0; i < kKernelBlock; ++i) ASSERT_NEAR(sum[i], expected[i], 1e-13) << "sample " << i;
    }
}

enum class Sink { File, AppendingFile, Stream };

// The bytes of the samples that the passes write for a plan.
std::string RenderBytes(const SinePlan& plan, ComparedKernel kernel, unsigned threads, std::size_t chunkBlocks,
                        std::uint32_t samples, std::uint16_t bytes, Sink sink)
{
    RenderMemory memory(threads, bytes, chunkBlocks);
    const RenderJob job{plan, ComparedKernelFor(kernel).value(), samples, {}};
    const double peak = *FindPeak(job, memory);
    const SampleFormat format = SampleFormat::ForBits(bytes * 8, peak);
    std::string result;
    if (sink != Sink::Stream) {
        std::FILE* file = std::tmpfile();
        // Opened for appending, a file takes every write at its end: the passes must write it in order.
        if (sink == Sink::AppendingFile) ::fcntl(::fileno(file), F_SETFL, O_APPEND);
        std::fputs("HEADER", file);  // the samples go after what the stream already holds
        EXPECT_EQ(WriteSamples(job, memory, format, 0.8, bytes, file), WriteResult::Written);
        EXPECT_EQ(std::ftell(file), static_cast<long>(6 + samples * bytes)) << "the stream is left at the end";
        std::rewind(file);
        result.resize(6 + samples * bytes);
        EXPECT_EQ(std::fread(result.data(), 1, result.size(), file), result.size());
        std::fclose(file);
        EXPECT_EQ(result.substr(0, 6), "HEADER");
        return result.substr(6);
    }
    char* memoryBytes = nullptr;
    std::size_t size = 0;
    std::FILE* stream = ::open_memstream(&memoryBytes, &size);  // no descriptor: written in order
    EXPECT_EQ(WriteSamples(job, memory, format, 0.8, bytes, stream), WriteResult::Written);
    std::fclose(stream);
    result.assign(memoryBytes, size);
    std::free(memoryBytes);
    return result;
}

TEST(RenderPasses, SameBytesForAnyThreadsAndChunks)
{
    SinePlanTables tables(5, 44100.0);
    const double frequencies[] = {440.0, 441.7, 5000.3, 22049.0, 0.01};
    for (std::size_t m = 0; m < 5; ++m) tables.Set(m, frequencies[m], 1.0 / (m + 1));
    // Several chunks of each size, and a short last one.
    const std::uint32_t samples = 11 * kKernelBlock + 1234;
    for (ComparedKernel kernel : {BestComparedKernel(), ComparedKernel::Scalar}) {
        for (std::uint16_t bytes : {1, 2}) {
            const std::string first = RenderBytes(tables.Plan(), kernel, 1, 1, samples, bytes, Sink::File);
            ASSERT_EQ(first.size(), samples * bytes);
            for (unsigned threads : {1u, 2u, 3u}) {
                for (std::size_t chunkBlocks : {1u, 3u, 16u}) {
                    for (Sink sink : {Sink::File, Sink::AppendingFile, Sink::Stream}) {
                        SCOPED_TRACE(testing::Message() << ComparedKernelName(kernel) << ", " << bytes * 8 << " bit, "
                                                        << threads << " threads, chunks of " << chunkBlocks
                                                        << " blocks, sink " << static_cast<int>(sink));
                        EXPECT_TRUE(RenderBytes(tables.Plan(), kernel, threads, chunkBlocks, samples, bytes, sink) ==
                                    first);
                    }
                }
            }
        }
    }
}

}  // namespace
