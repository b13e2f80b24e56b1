// Rendering speed of the benchmark sound: 60 s at 48000 Hz, 16 bits, twenty
// sounding signals (220 Hz and its harmonics to 4400 Hz, ratio 1, Amp 0.8).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "ReferenceRender.h"
#include "SynSine.h"

namespace {

void FillBenchmarkSound(SynSine& set, double seconds)
{
    set.AllocSynSine(48000, 16, seconds, 20, true);
    set.SetAmp(0.8);
    for (std::uint16_t k = 0; k < 20; ++k) {
        set.SetFrequency(k, 220.0 * (k + 1));
        set.SetAmplitude(k, 1.0);
    }
}

void BM_WritetoWAVEFile(benchmark::State& state)
{
    SynSine set;
    FillBenchmarkSound(set, static_cast<double>(state.range(0)));
    const std::string path = "/tmp/kalvo-bench-" + std::to_string(::getpid()) + ".wav";
    for (auto _ : state) {
        if (set.WritetoWAVEFile(path.c_str()) != 0) state.SkipWithError("render failed");
    }
    std::remove(path.c_str());
    state.counters["samples/s"] =
        benchmark::Counter(48000.0 * static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_WritetoWAVEFile)->Arg(1)->Arg(60)->Unit(benchmark::kMillisecond)->UseRealTime();

// The straightforward loop that the tests hold the renderer against.
void BM_WritetoWAVEFileReference(benchmark::State& state)
{
    SynSine set;
    FillBenchmarkSound(set, static_cast<double>(state.range(0)));
    const std::string path = "/tmp/kalvo-bench-reference-" + std::to_string(::getpid()) + ".wav";
    for (auto _ : state) {
        if (RenderReference(set, path.c_str()) != 0) state.SkipWithError("render failed");
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_WritetoWAVEFileReference)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
