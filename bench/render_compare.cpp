// Side by side in one process, on the benchmark sound (48000 Hz, 16 bits, 220
// Hz and its harmonics to 4400 Hz, ratio 1, Amp 0.8):
//  - the compute-only floor: the same 2 x N x M sines by the widest kernel on
//    every core, nothing quantized or written;
//  - the renderer as the program uses it;
//  - the straightforward reference renderer;
// then the fraction of samples in which the renderer and the reference differ.
//   render_compare SECONDS [REPEAT]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ParallelRender.h"
#include "SampleFormat.h"
#include "SynSine.h"

namespace {

constexpr int kSignals = 20;
constexpr double kFundamental = 220.0;

template <typename Work>
double Seconds(Work work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::vector<unsigned char> Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    const int repeat = argc > 2 ? std::atoi(argv[2]) : 3;
    SynSine set;
    set.AllocSynSine(48000, 16, seconds, kSignals, true);
    set.SetAmp(0.8);
    std::vector<double> omega, ratio;
    for (std::uint16_t k = 0; k < kSignals; ++k) {
        set.SetFrequency(k, kFundamental * (k + 1));
        set.SetAmplitude(k, 1.0);
        omega.push_back(kTwoPi * kFundamental * (k + 1));
        ratio.push_back(1.0);
    }
    const RenderJob floorJob{SinePlan{48000.0, omega.data(), ratio.data(), omega.size()},
                             SineBlockFor(BestSineKernel()), set.SampleCount()};

    const std::string base = "/tmp/kalvo-compare-" + std::to_string(::getpid());
    const std::string fastPath = base + "-fast.wav";
    const std::string referencePath = base + "-reference.wav";
    double floorBest = 1e300, fastBest = 1e300, referenceTime = 0.0;
    double sink = 0.0;
    RenderMemory memory(RenderThreads(), 2);
    for (int r = 0; r < repeat; ++r) {  // interleaved, so all see the same machine
        floorBest = std::min(floorBest, Seconds([&] { sink += FindPeak(floorJob, memory) + FindPeak(floorJob, memory); }));
        std::remove(fastPath.c_str());
        fastBest = std::min(fastBest, Seconds([&] {
                                if (set.WritetoWAVEFile(fastPath.c_str()) != 0) std::exit(1);
                            }));
    }
    referenceTime = Seconds([&] {
        if (set.WritetoWAVEFileReference(referencePath.c_str()) != 0) std::exit(1);
    });

    const auto fast = Read(fastPath);
    const auto reference = Read(referencePath);
    std::size_t differing = 0;
    int largest = 0;
    const bool headerEqual = fast.size() == reference.size() && std::equal(fast.begin(), fast.begin() + 44, reference.begin());
    for (std::size_t i = 44; i + 1 < std::min(fast.size(), reference.size()); i += 2) {
        const int a = static_cast<std::int16_t>(fast[i] | (fast[i + 1] << 8));
        const int b = static_cast<std::int16_t>(reference[i] | (reference[i + 1] << 8));
        if (a != b) ++differing;
        largest = std::max(largest, std::abs(a - b));
    }
    std::remove(fastPath.c_str());
    std::remove(referencePath.c_str());

    const double samples = static_cast<double>(set.SampleCount());
    std::printf("kernel %s on %u threads, %.0f samples x %d signals (checksum %.3f)\n", SineKernelName(BestSineKernel()),
                RenderThreads(), samples, kSignals, sink);
    std::printf("compute-only floor %.4f s, renderer %.4f s (best of %d), reference renderer %.3f s\n", floorBest,
                fastBest, repeat, referenceTime);
    std::printf("renderer / floor: %.2f\n", fastBest / floorBest);
    std::printf("reference / renderer: %.1f\n", referenceTime / fastBest);
    std::printf("header equal: %s; samples differing from the reference: %zu of %.0f (%.5f %%), largest difference %d\n",
                headerEqual ? "yes" : "NO", differing, samples, 100.0 * static_cast<double>(differing) / samples, largest);
    return headerEqual && largest <= 1 ? 0 : 1;
}
