// The live sound's cost on the audio thread: one second of sound at 48 kHz,
// synthesized in the device's 20 ms buffers, for 1, 5 and 20 rows; steady,
// with an edit every buffer (a bar being dragged: a ramp all the time), and at
// 22050 Hz interpolated to a 48 kHz device. "core %" is the share of one core
// that playing takes: the time for a second of sound over that second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "LiveSynth.h"
#include "LiveTone.h"

namespace {

constexpr std::uint32_t kDeviceRate = 48000;
constexpr std::size_t kBuffer = 960;  // 20 ms

LiveTone ToneOf(int rows, std::uint32_t rate, double firstRatio = 1.0)
{
    LiveTone tone;
    tone.rate = rate;
    tone.duration = 1.0;
    for (int k = 0; k < rows; ++k) tone.rows[k] = {220.0 * (k + 1), k == 0 ? firstRatio : 1.0 / (k + 1)};
    SumPeakOf(tone, tone.peak);
    return tone;
}

void Run(benchmark::State& state, std::uint32_t rate, bool editing)
{
    const int rows = static_cast<int>(state.range(0));
    LiveSynth synth(kDeviceRate);
    const LiveTone a = ToneOf(rows, rate, 1.0), b = ToneOf(rows, rate, 0.5);
    synth.Apply(a);
    std::vector<std::int16_t> buffer(kBuffer);
    bool flip = false;
    const auto began = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (std::size_t done = 0; done < kDeviceRate; done += kBuffer) {
            if (editing) synth.Apply((flip = !flip) ? b : a);
            synth.Render(buffer.data(), kBuffer);
            benchmark::DoNotOptimize(buffer.data());
        }
    }
    // A second of sound per iteration: the seconds it took, as a share of that second.
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
    state.counters["core %"] = 100.0 * took.count() / static_cast<double>(state.iterations());
}

void BM_LiveSecond(benchmark::State& state) { Run(state, kDeviceRate, false); }
void BM_LiveSecondEditedEveryBuffer(benchmark::State& state) { Run(state, kDeviceRate, true); }
void BM_LiveSecondAt22050(benchmark::State& state) { Run(state, 22050, false); }

BENCHMARK(BM_LiveSecond)->Arg(1)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiveSecondEditedEveryBuffer)->Arg(1)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiveSecondAt22050)->Arg(1)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
