// The signal set: everything that defines one synthesized tone, and its
// rendering into a mono PCM WAVE file. Plain C++; no toolkit in sight.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>


/// The functions of a sine kernel (SineKernels.h, inside the engine).
struct KernelFunctions;
class SinePlanTables;

/// Told, on the thread that started a render, how much of it is done (0 to 1),
/// a few hundred times over a long render; returns false to cancel it.
using RenderProgress = std::function<bool(double done)>;

/// How a render goes beyond what the set defines; the defaults give the window's sound.
struct RenderStyle {
    /// A raised-cosine fade in and out over this many seconds (at most half
    /// the sound each), so that the sound starts and ends at silence without
    /// a click: the first and the last sample are the zero level. 0: none.
    double fadeSeconds = 0.0;
    RenderProgress progress;
    /// Whether the sum is normalized so that its peak meets full scale (the
    /// window's sound), or kept at a fixed scale where a sum of 1 is full
    /// scale, so that each signal's ratio is its own peak. At the fixed scale
    /// nothing is searched before writing, and samples beyond full scale are
    /// clipped: SumPeak tells beforehand whether any would be.
    bool normalize = true;
    /// Where a failed render puts the system's reason, an errno value (the
    /// failing open, write or close; ENOMEM for memory), or 0 when the failure
    /// had none (a set that cannot be rendered); nowhere when null.
    int* systemError = nullptr;
};

class SynSine {
public:
    SynSine();
    ~SynSine();
    SynSine(const SynSine&) = delete;             // deep copies go through CopyFrom
    SynSine& operator=(const SynSine&) = delete;

    /// Releases the arrays; Duration -1.0, Amp 1.0; fSamp and nBit stay.
    void Reset();
    /// Sizes the set and stores its parameters: 0, or -1..-3 (no memory; -3
    /// for the mute flags or the phases), -4 (bad parameters).
    int AllocSynSine(std::uint32_t fs, std::uint16_t bits, double duration, std::uint16_t signalCount, bool reset);
    /// 1 when the parameters describe a renderable set shape.
    static int CheckParam(std::uint32_t fs, std::uint16_t bits, double duration, std::uint16_t signalCount);

    int SetfSamp(std::uint32_t fs);
    int SetnBit(std::uint16_t bits);
    int SetDuration(double duration);
    int SetAmp(double amp);
    int SetFrequency(std::uint16_t index, double frequency);
    int SetAmplitude(std::uint16_t index, double ratio);
    int SetMute(std::uint16_t index);
    int ClearMute(std::uint16_t index);
    std::uint8_t GetMute(std::uint16_t index) const;
    /// Where signal index starts in its cycle, 0 … 1 (sin(2 pi (f n / fSamp +
    /// phase))): index, or -1 (no such signal), -2 (outside 0 … 1). Every
    /// signal starts at 0 when allocated.
    int SetPhase(std::uint16_t index, double cycles);
    double GetPhase(std::uint16_t index) const { return pSig[index]; }

    std::uint32_t GetfSamp() const { return fSamp; }
    std::uint16_t GetnBit() const { return nBit; }
    double GetDuration() const { return Duration; }
    double GetAmp() const { return Amp; }
    std::uint16_t GetnSig() const { return nSig; }
    /// Frequency and ratio of a signal; the index must be below nSig.
    double GetFrequency(std::uint16_t index) const { return fSig[index]; }
    double GetAmplitude(std::uint16_t index) const { return rSig[index]; }

    /// 1 when the set can be rendered: parameters, 0 < f < fSamp/2, ratios >= 0, Amp >= 0.
    int IsValid() const;
    /// Makes this set an independent copy of source; copying onto itself changes nothing.
    SynSine& CopyFrom(const SynSine& source);
    /// 1 when both sets hold exactly equal values.
    int IsSame(const SynSine& other) const;

    /// Little-endian bytes of value, one write each; returns how many were
    /// written. n is 1, 2 or 4; a longer n writes nothing and returns 0.
    static int WriteInt(std::int32_t value, std::uint16_t n, std::FILE* stream);
    /// The characters of text without its terminator, one write each; returns how many were written.
    static int WriteChars(const char* text, std::FILE* stream);
    /// The canonical 44-byte header: 0, or the code -1..-13 of the first field not written.
    int WriteWAVEHeader(std::FILE* stream) const;
    /// Renders the whole file: 0, or -1..-5 (see the messages in WaveRender.cpp).
    /// The sines come from the recurrence of the widest vector kernel of this
    /// processor on every core; a sample differs from the straightforward
    /// loop's (the platform's sine, one sample after another) by one step at
    /// most, and only where the exact value lies that close to a step.
    int WritetoWAVEFile(const char* fileName) const;
    /// The same, reporting progress; a canceled render returns kCanceled,
    /// writes no diagnostic, leaves no file behind and an existing file as it was.
    /// (A file that can only be rewritten in place, see ReplacingFile.h, is
    /// finished once its rewriting has begun.)
    int WritetoWAVEFile(const char* fileName, const RenderProgress& progress) const;
    static constexpr int kCanceled = -6;
    /// The same in a style of its own (a fade, progress, a fixed scale, the failure's reason).
    int WritetoWAVEFile(const char* fileName, const RenderStyle& style) const;
    /// The largest magnitude of the unscaled sum of the sounding signals
    /// (before Amp, the normalization and any fade) over all N samples,
    /// exactly as the render's first pass finds it: 0, -1 for an invalid set,
    /// -2 without memory, kCanceled when the progress canceled it. Nothing is
    /// written on the standard streams.
    int SumPeak(double& peak, const RenderProgress& progress = {}) const;
    /// The samples first … first + count - 1 (all below N) as WritetoWAVEFile
    /// writes them, as PCM values (0 … 255 for 8 bits, -32768 … 32767 for 16),
    /// computed without a file: for pictures of the sound. The normalization
    /// needs the peak of the whole sound; of a longer sound than peakSamples
    /// only the first peakSamples are searched (wholePeak tells which was
    /// done). 0, or -1 for an invalid set, -2 without memory; nothing is
    /// written on the standard streams.
    int PreviewSamples(std::uint32_t first, std::uint32_t count, std::int32_t* out, std::uint32_t peakSamples,
                       bool& wholePeak) const;

    /// N: the number of samples, Duration x fSamp truncated toward zero. Header and
    /// sample loops both use this one function. Meaningful only when SizeFitsWave() holds.
    std::uint32_t SampleCount() const;
    /// Whether the header's 32-bit fields can hold the sizes: N x B + 36 and
    /// the byte rate fSamp x B.
    bool SizeFitsWave() const;
    /// The canonical header's length: the samples start at this offset.
    static constexpr std::uint64_t kWaveHeaderBytes = 44;
    /// B: bytes per sample.
    std::uint16_t BytesPerSample() const { return static_cast<std::uint16_t>(nBit / 8); }

private:
    /// A render with the given kernel functions and threads (KernelRender.h).
    friend int RenderWithKernel(const SynSine& set, const char* fileName, const KernelFunctions& kernel,
                                unsigned threads, const RenderProgress& progress);

    struct FastRender {
        const KernelFunctions* kernel;  // the widest this processor runs when null
        unsigned threads;
        const RenderProgress* progress;  // none when empty
        double fadeSeconds;
        bool normalize = true;
        int* systemError = nullptr;
    };
    int Render(const char* fileName, const FastRender& fast) const;
    int RenderInto(const char* fileName, const FastRender& fast) const;
    void ReleaseArrays();
    bool SoundingSumIsFinite() const;
    /// The sounding signals' tables for the recurrence kernels, in signal order.
    SinePlanTables SoundingTables() const;
    /// Fills tables (room for count) with signals map[0 … count - 1], in that order.
    void PlanSounding(SinePlanTables& tables, const std::uint16_t* map, std::uint16_t count) const;

    std::uint32_t fSamp = 0;
    std::uint16_t nBit = 0;
    double Duration = -1.0;
    std::uint16_t nSig = 0;
    double Amp = 1.0;
    double* fSig = nullptr;
    double* rSig = nullptr;
    std::uint8_t* Mute = nullptr;
    double* pSig = nullptr;  ///< start phases in cycles
};
