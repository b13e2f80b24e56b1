// The signal set's storage, setters, validation, copy and comparison.
#include "SynSine.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Diagnostics.h"

namespace {
// The setters store only values that can be rendered: a non-finite value (an
// infinity typed as 1e999 never reaches here, but a caller could pass one)
// would later be converted to an integer, which is undefined.
bool IsFiniteAtLeastZero(double v) { return std::isfinite(v) && v >= 0.0; }
}  // namespace

SynSine::SynSine() { Reset(); }

SynSine::~SynSine() { Reset(); }

// Deleting a null pointer does nothing and each pointer is nulled afterwards, so this may run
// repeatedly. With nSig at 0, the index checks of the setters refuse every signal until arrays are
// allocated again.
void SynSine::ReleaseArrays()
{
    delete[] fSig;
    delete[] rSig;
    delete[] Mute;
    delete[] pSig;
    fSig = nullptr;
    rSig = nullptr;
    Mute = nullptr;
    pSig = nullptr;
    nSig = 0;
}

// Leaves a set that CheckParam refuses, since it has no signals and a negative duration. The
// sampling rate and bit depth keep their values.
void SynSine::Reset()
{
    ReleaseArrays();
    Duration = -1.0;
    Amp = 1.0;
}

// Returns 1 for usable parameters and 0 otherwise. A NaN duration fails because its comparison
// with 0 is false.
int SynSine::CheckParam(std::uint32_t fs, std::uint16_t bits, double duration, std::uint16_t signalCount)
{
    return fs != 0 && (bits == 8 || bits == 16) && duration > 0.0 && signalCount != 0 ? 1 : 0;
}

// Returns 0 on success, -4 for refused parameters and -1 to -3 when an array cannot be allocated.
// With reset false, refused parameters leave the existing set untouched and Amp survives a
// successful call; with reset true, the old contents are gone even if the call fails.
int SynSine::AllocSynSine(std::uint32_t fs, std::uint16_t bits, double duration, std::uint16_t signalCount,
                          bool reset)
{
    if (reset) Reset();
    if (!CheckParam(fs, bits, duration, signalCount)) {
        DiagnoseSet("SynSine::AllocSynSine:設定パラメータが不正です");
        return -4;
    }
    // Without a reset the arrays being replaced are released, so nothing leaks.
    if (!reset) ReleaseArrays();
    fSamp = fs;
    nBit = bits;
    Duration = duration;
    nSig = signalCount;

    fSig = new (std::nothrow) double[signalCount];
    if (fSig == nullptr) {
        DiagnoseSet("SynSine::AllocSynSine:fSig領域を確保できませんでした(%d)", static_cast<int>(signalCount));
        // The count was stored before the arrays existed, so each failure path takes it back;
        // otherwise an index would pass the setters' checks and reach a null array.
        nSig = 0;
        return -1;
    }
    rSig = new (std::nothrow) double[signalCount];
    if (rSig == nullptr) {
        DiagnoseSet("SynSine::AllocSynSine:rSig領域を確保できませんでした(%d)", static_cast<int>(signalCount));
        nSig = 0;
        delete[] fSig;
        fSig = nullptr;
        return -2;
    }
    Mute = new (std::nothrow) std::uint8_t[signalCount];
    if (Mute == nullptr) {
        DiagnoseSet("SynSine::AllocSynSine:Mute領域を確保できませんでした(%d)", static_cast<int>(signalCount));
        nSig = 0;
        delete[] fSig;
        delete[] rSig;
        // Nulled because the next ReleaseArrays would otherwise delete these arrays a second time.
        fSig = nullptr;
        rSig = nullptr;
        return -3;
    }
    // Every signal starts at phase 0 unless told otherwise; out of memory
    // here is the same shortage as the mute flags'.
    pSig = new (std::nothrow) double[signalCount];
    if (pSig == nullptr) {
        DiagnoseSet("SynSine::AllocSynSine:pSig領域を確保できませんでした(%d)", static_cast<int>(signalCount));
        ReleaseArrays();
        return -3;
    }
    // Zero-filled so that a set is never compared or copied with indeterminate bits.
    std::memset(pSig, 0, sizeof(double) * signalCount);
    std::memset(fSig, 0, sizeof(double) * signalCount);
    std::memset(rSig, 0, sizeof(double) * signalCount);
    std::memset(Mute, 0, signalCount);
    return 0;
}

// Stored frequencies are not checked against the new rate: a 15000 Hz signal fits 48000 but not
// 24000, and only IsValid notices.
int SynSine::SetfSamp(std::uint32_t fs)
{
    if (fs == 0) return -1;
    fSamp = fs;
    return 0;
}

int SynSine::SetnBit(std::uint16_t bits)
{
    if (bits != 8 && bits != 16) return -1;
    nBit = bits;
    return 0;
}

int SynSine::SetDuration(double duration)
{
    if (!(std::isfinite(duration) && duration > 0.0)) return -1;
    Duration = duration;
    return 0;
}

int SynSine::SetAmp(double amp)
{
    if (!IsFiniteAtLeastZero(amp)) return -1;
    Amp = amp;
    return 0;
}

// Success returns the index itself, so 0 is a success for the first signal and only negative
// values are errors. A frequency of 0 is accepted here although IsValid refuses it.
int SynSine::SetFrequency(std::uint16_t index, double frequency)
{
    if (index >= nSig) {
        DiagnoseSet("SynSine::SetFrequency:設定する信号の番号が不正です(%d)", static_cast<int>(index));
        return -1;
    }
    if (!IsFiniteAtLeastZero(frequency)) {
        DiagnoseSet("SynSine::SetFrequency:設定する周波数値が不正です(%lf)", frequency);
        return -2;
    }
    fSig[index] = frequency;
    return index;
}

int SynSine::SetAmplitude(std::uint16_t index, double ratio)
{
    if (index >= nSig) {
        DiagnoseSet("SynSine::SetAmplitude:設定する信号の番号が不正です(%d)", static_cast<int>(index));
        return -1;
    }
    if (!IsFiniteAtLeastZero(ratio)) {
        DiagnoseSet("SynSine::SetAmplitude:設定する振幅値が不正です(%lf)", ratio);
        return -2;
    }
    rSig[index] = ratio;
    return index;
}

int SynSine::SetMute(std::uint16_t index)
{
    if (index >= nSig) return -1;
    Mute[index] = 1;
    return index;
}

int SynSine::ClearMute(std::uint16_t index)
{
    if (index >= nSig) return -1;
    Mute[index] = 0;
    return index;
}

int SynSine::SetPhase(std::uint16_t index, double cycles)
{
    if (index >= nSig) return -1;
    // Written as a negated range so that NaN is refused too; a full cycle, 1.0, must be given as
    // 0.
    if (!(cycles >= 0.0 && cycles < 1.0)) return -2;
    pSig[index] = cycles;
    return index;
}

std::uint8_t SynSine::GetMute(std::uint16_t index) const
{
    // A signal that does not exist cannot sound.
    return index < nSig ? Mute[index] : 1;
}

// A freshly allocated set fails, its frequencies being 0, until every signal has one, muted
// signals included. At a rate of 24000, 11999 passes and 12000 does not.
int SynSine::IsValid() const
{
    int result = CheckParam(fSamp, nBit, Duration, nSig);
    const double nyquist = static_cast<double>(fSamp) * 0.5;
    // Testing result first keeps the loop from running once the basic parameters have failed.
    for (std::uint16_t i = 0; result == 1 && i < nSig; ++i) {
        if (!(fSig[i] > 0.0 && fSig[i] < nyquist)) result = 0;
    }
    for (std::uint16_t i = 0; result == 1 && i < nSig; ++i) {
        if (!(rSig[i] >= 0.0)) result = 0;
    }
    if (!(Amp >= 0.0)) result = 0;
    return result;
}

SynSine& SynSine::CopyFrom(const SynSine& source)
{
    // Without this, allocating with a reset would release the very arrays about to be read.
    if (&source == this) return *this;
    // A source that CheckParam refuses, such as an empty one, or a shortage of memory leaves this
    // set without signals; the caller gets no error code.
    if (AllocSynSine(source.fSamp, source.nBit, source.Duration, source.nSig, true) < 0) return *this;
    SetAmp(source.Amp);
    for (std::uint16_t i = 0; i < nSig; ++i) {
        std::memcpy(&fSig[i], &source.fSig[i], sizeof(double));  // bit for bit
        std::memcpy(&rSig[i], &source.rSig[i], sizeof(double));
        std::memcpy(&pSig[i], &source.pSig[i], sizeof(double));
        if (source.GetMute(i) != 0) {
            SetMute(i);
        } else {
            ClearMute(i);
        }
    }
    return *this;
}

// Compares values exactly, without tolerance and in signal order, so the same tones in another
// order count as different. The count is compared first, which keeps the loops within both sets'
// arrays.
int SynSine::IsSame(const SynSine& other) const
{
    if (fSamp != other.fSamp || nBit != other.nBit || Duration != other.Duration || nSig != other.nSig ||
        Amp != other.Amp) {
        return 0;
    }
    for (std::uint16_t i = 0; i < nSig; ++i) {
        if (fSig[i] != other.fSig[i]) return 0;
    }
    for (std::uint16_t i = 0; i < nSig; ++i) {
        if (rSig[i] != other.rSig[i]) return 0;
    }
    for (std::uint16_t i = 0; i < nSig; ++i) {
        if (GetMute(i) != other.GetMute(i)) return 0;
    }
    for (std::uint16_t i = 0; i < nSig; ++i) {
        if (pSig[i] != other.pSig[i]) return 0;
    }
    return 1;
}
