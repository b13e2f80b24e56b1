// PCM sample formats beyond the window's 8 and 16 bits, and the WAVE headers
// they need, for kalvo-render: 8, 16, 24 and 32-bit integers and 32-bit
// floats, any number of channels, WAVE_FORMAT_EXTENSIBLE where the format
// requires it (more than two channels, or more than 16 bits), RF64 for data
// over 4 GiB. Plain C++.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

enum class PcmEncoding { Unsigned8, Signed16, Signed24, Signed32, Float32 };

struct PcmFormat {
    std::uint32_t rate = 48000;
    std::uint16_t channels = 1;
    PcmEncoding encoding = PcmEncoding::Signed16;

    std::uint16_t BytesPerSample() const;
    std::uint16_t BitsPerSample() const;
    /// The largest integer value (127, 32767, 8388607, 2147483647); 1 for floats.
    double FullScale() const;
    /// Whether the header must be WAVE_FORMAT_EXTENSIBLE: more than two
    /// channels, or more than 16 bits per sample.
    bool Extensible() const;
};

/// Quantizes values v = amp x s x g (full scale = FullScale()) as the window
/// does for 8 and 16 bits: the zero level added (128 for 8 bits), truncated
/// toward zero, clipped to the range. Floats are v / FullScale as float,
/// unclipped. With dither, triangular noise of one step (the sum of two
/// uniform values in [-0.5, 0.5) steps, from a generator seeded by the sample
/// index, so any chunking and thread count give the same bytes) is added
/// before the truncation; floats are never dithered.
class PcmEncoder {
public:
    PcmEncoder(const PcmFormat& format, double g, double amp, bool dither);
    /// Encodes count frames of interleaved values s (channels per frame),
    /// frame index first ... first + count - 1, little-endian into out;
    /// returns the bytes written (count x channels x BytesPerSample()).
    std::size_t Encode(const double* s, std::size_t count, std::uint64_t first, unsigned char* out) const;

private:
    PcmFormat format_;
    double g_, amp_;
    bool dither_;
};

/// The header for frames frames of format: 44 bytes (PCM or float, "fmt " of
/// 16 bytes; float adds no "fact" chunk... see the implementation), 68 bytes
/// extensible, RF64 (with its ds64 chunk) when the data passes 4 GiB. Returns
/// the bytes written, 0 when the stream refused them.
std::size_t WritePcmHeader(const PcmFormat& format, std::uint64_t frames, std::FILE* stream);

/// Bytes of the header WritePcmHeader writes for these frames.
std::size_t PcmHeaderBytes(const PcmFormat& format, std::uint64_t frames);

/// Whether frames of format fit a WAVE file at all (RF64 lifts the 4 GiB limit;
/// the limit left is that of 64-bit sizes).
bool PcmFitsWave(const PcmFormat& format, std::uint64_t frames);
