#include "ReferenceRender.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "Diagnostics.h"
#include "KernelRender.h"
#include "SampleFormat.h"

int RenderWith(const SynSine& set, const char* fileName, ComparedKernel kernel, unsigned threads,
               const RenderProgress& progress)
{
    // Refused before anything is opened: the kernel's instructions would end
    // the program, and a direct kernel without SLEEF has no sine to call.
    const std::optional<KernelFunctions> functions = ComparedKernelFor(kernel);
    if (!functions) {
        DiagnoseWrite("SynSine::WritetoWAVE:この計算機では選ばれた計算方式を使えません");
        return -1;
    }
    return RenderWithKernel(set, fileName, *functions, threads, progress);
}

int RenderReference(const SynSine& set, const char* fileName)
{
    if (!set.IsValid() || !set.SizeFitsWave()) return -1;
    std::vector<std::uint16_t> sounding;
    for (std::uint16_t k = 0; k < set.GetnSig(); ++k) {
        if (set.GetMute(k) == 0) sounding.push_back(k);
    }
    // s(n) from n alone, by the same operations in both passes, so that the
    // loudest sample of pass 2 meets full scale exactly as pass 1 found it.
    const double sampleRate = static_cast<double>(set.GetfSamp());
    auto sample = [&](std::uint32_t n) {
        const double t = static_cast<double>(n) / sampleRate;
        double sum = 0.0;
        for (std::uint16_t k : sounding) {
            const double x = (kTwoPi * set.GetFrequency(k)) * t;
            sum = sum + std::sin(x) * set.GetAmplitude(k);
        }
        return sum;
    };
    const std::uint32_t N = set.SampleCount();
    double peak = 0.0;
    for (std::uint32_t n = 0; n < N; ++n) {
        const double magnitude = std::fabs(sample(n));
        if (magnitude > peak) peak = magnitude;
    }
    const SampleFormat format = SampleFormat::ForBits(set.GetnBit(), peak);
    const std::uint16_t B = set.BytesPerSample();

    std::FILE* stream = std::fopen(fileName, "wb");
    if (stream == nullptr) return -3;
    bool written = set.WriteWAVEHeader(stream) == 0;
    for (std::uint32_t n = 0; n < N && written; ++n) {
        written = SynSine::WriteInt(format.Quantize(set.GetAmp(), sample(n)), B, stream) == B;
    }
    written = std::fclose(stream) == 0 && written;
    if (!written) std::remove(fileName);
    return written ? 0 : -5;
}
