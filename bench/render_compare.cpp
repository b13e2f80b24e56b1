// How the renderer's samples compare with the straightforward reference
// renderer's, on the benchmark sound and on the hard cases, at 16 and 8 bits:
// samples differing (count, fraction) and the largest difference. Then whether
// the benchmark sound comes out byte for byte the same on 1, 2 and 3 threads.
//   render_compare
// Exits 1 when a difference exceeds one step or the thread counts disagree.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ReferenceRender.h"
#include "SineKernels.h"
#include "SynSine.h"

namespace {

// One row of a sound: Fill passes ratio to SetAmplitude, and mutes the row after its values are
// set.
struct Tone {
    double frequency;
    double ratio;
    bool muted = false;
};

// A sound to render both ways; what is the label its result is printed under, and fs the sample
// rate in Hz.
struct Case {
    const char* what;
    std::uint32_t fs;
    double seconds;
    std::vector<Tone> tones;
};

std::vector<Tone> Harmonics()
{
    std::vector<Tone> tones;
    for (int k = 1; k <= 20; ++k) tones.push_back({220.0 * k, 1.0});
    return tones;
}

std::vector<Tone> Irregular()
{
    // Twenty frequencies and ratios with no common pattern (a fixed linear congruential sequence).
    std::vector<Tone> tones;
    // The fixed start makes each run draw the same tones, so the figures of two runs can be
    // compared.
    std::uint64_t state = 12345;
    auto next = [&] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The shift leaves 53 bits, as many as a double holds exactly, and the divisor is 2 to the
        // 53rd: the result is at least 0 and below 1.
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    // Frequencies run from 20 Hz to just under 23970 Hz, below half of the 48000 Hz this case is
    // rendered at. The braces evaluate left to right, so each row draws its frequency first, then
    // its ratio.
    for (int k = 0; k < 20; ++k) tones.push_back({20.0 + 23950.0 * next(), 0.05 + next()});
    return tones;
}

std::vector<Tone> FallingRatios()
{
    // Ratios 1, 1e-16, 1e-32 … 1e-288 and 1e-301, every fourth row muted.
    std::vector<Tone> tones;
    for (int k = 0; k < 20; ++k) {
        // Row 1 gets 1e-16 and row 18 gets 1e-288; the last row leaves the progression.
        const double ratio = k == 19 ? 1e-301 : std::pow(10.0, -16.0 * k);
        tones.push_back({100.0 * (k + 1) + 0.3 * k, ratio, k % 4 == 3});
    }
    return tones;
}

const std::vector<Case>& Cases()
{
    // The benchmark sound must stay first: main takes Cases().front() for the thread comparison.
    static const std::vector<Case> cases = {
        {"benchmark: 60 s, 20 harmonics of 220 Hz", 48000, 60.0, Harmonics()},
        {"600 s, three tones", 48000, 600.0, {{440.1, 1.0}, {1234.567, 0.5}, {9876.54321, 0.25}}},
        {"3600 s, two tones", 48000, 3600.0, {{441.3, 1.0}, {15000.7, 0.7}}},
        {"near half the rate: 23999.9 Hz at 48 kHz", 48000, 20.0, {{23999.9, 1.0}, {23999.99, 0.5}}},
        {"near half the rate: 5512.4 Hz at 11025 Hz", 11025, 60.0, {{5512.4, 1.0}}},
        {"0.01 Hz alone", 8000, 100.0, {{0.01, 1.0}}},
        {"0.01 Hz under 1000 Hz", 48000, 30.0, {{0.01, 1.0}, {1000.0, 0.2}}},
        {"20 irregular frequencies", 48000, 30.0, Irregular()},
        {"ratios 1 down to 1e-301, muted rows", 44100, 10.0, FallingRatios()},
    };
    return cases;
}

void Fill(SynSine& set, const Case& c, std::uint16_t bits)
{
    set.AllocSynSine(c.fs, bits, c.seconds, static_cast<std::uint16_t>(c.tones.size()), true);
    set.SetAmp(0.8);
    for (std::uint16_t k = 0; k < c.tones.size(); ++k) {
        set.SetFrequency(k, c.tones[k].frequency);
        set.SetAmplitude(k, c.tones[k].ratio);
        if (c.tones[k].muted) set.SetMute(k);
    }
}

std::vector<unsigned char> Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, not an error.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sample n of a mono file whose samples start at byte 44. 8-bit samples stay unsigned, 0 to 255,
// which does not matter here since only differences are taken.
int SampleAt(const std::vector<unsigned char>& bytes, std::size_t n, std::uint16_t bits)
{
    if (bits == 8) return bytes[44 + n];
    // The low byte comes first, and the cast restores the sign: FF FF is 65535 before it and -1
    // after. Without it, -1 against 0 would count as a difference of 65535 instead of 1.
    return static_cast<std::int16_t>(bytes[44 + 2 * n] | (bytes[44 + 2 * n + 1] << 8));
}

}  // namespace

int main()
{
    // The process id keeps two runs at the same time from writing over each other's files.
    const std::string base = "/tmp/kalvo-compare-" + std::to_string(::getpid());
    const std::string fastPath = base + "-fast.wav";
    const std::string referencePath = base + "-reference.wav";
    bool good = true;
    std::printf("kernel %s; differences from the reference renderer:\n", ComparedKernelName(BestComparedKernel()));
    for (const Case& c : Cases()) {
        for (std::uint16_t bits : {16, 8}) {
            SynSine set;
            Fill(set, c, bits);
            // Both renderers work from the same set, so a difference in the samples comes from the
            // rendering and not from the settings.
            if (set.WritetoWAVEFile(fastPath.c_str()) != 0 || RenderReference(set, referencePath.c_str()) != 0) {
                std::printf("  %s, %u bit: render failed\n", c.what, bits);
                return 1;
            }
            const auto fast = Read(fastPath);
            const auto reference = Read(referencePath);
            // Sizes are compared first, so that every sample index valid in one file is valid in
            // the other.
            const bool headerEqual =
                fast.size() == reference.size() && std::equal(fast.begin(), fast.begin() + 44, reference.begin());
            const std::size_t samples = set.SampleCount();
            std::size_t differing = 0;
            int largest = 0;
            // With unequal headers or sizes no sample is compared: the line then shows 0 differing
            // samples and HEADER DIFFERS, and the case still fails through headerEqual.
            for (std::size_t n = 0; headerEqual && n < samples; ++n) {
                const int difference = std::abs(SampleAt(fast, n, bits) - SampleAt(reference, n, bits));
                if (difference != 0) ++differing;
                largest = std::max(largest, difference);
            }
            // Only the size of a difference decides, not how many there are: a thousand samples
            // off by 1 pass, a single one off by 2 fails the run. The remaining cases are still
            // rendered and printed.
            good = good && headerEqual && largest <= 1;
            std::printf("  %-44s %2u bit: %9zu of %10zu samples differ (%.6f %%), largest %d%s\n", c.what, bits,
                        differing, samples, 100.0 * static_cast<double>(differing) / static_cast<double>(samples),
                        largest, headerEqual ? "" : ", HEADER DIFFERS");
        }
    }

    SynSine set;
    Fill(set, Cases().front(), 16);
    std::vector<unsigned char> first;
    bool identical = true;
    for (unsigned threads : {1u, 2u, 3u}) {
        // Each thread count writes over the same file, so its bytes are read back before the next
        // render.
        if (RenderWith(set, fastPath.c_str(), BestComparedKernel(), threads) != 0) return 1;
        const auto bytes = Read(fastPath);
        // The single-thread result becomes the standard that the runs on 2 and 3 threads are held
        // against, header included.
        if (first.empty()) first = bytes;
        identical = identical && bytes == first;
    }
    std::printf("benchmark sound on 1, 2 and 3 threads: %s\n", identical ? "byte-identical" : "DIFFERENT");
    std::remove(fastPath.c_str());
    std::remove(referencePath.c_str());
    return good && identical ? 0 : 1;
}
