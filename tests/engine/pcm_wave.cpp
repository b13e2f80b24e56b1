// Writes a WAVE file of known values in any PCM format, for the test that
// reads it back with programs we did not write (sox, Python's struct):
//   pcm_wave OUT RATE CHANNELS u8|s16|s24|s32|f32 FRAMES AMP
// Sample n of channel c is s = ((7n + 13c) mod 201 - 100) / 100, so every
// value from -1 to 1 in hundredths occurs; the peak is 1.
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "PcmFormat.h"

int main(int argc, char** argv)
{
    if (argc != 7) {
        std::fprintf(stderr, "usage: %s OUT RATE CHANNELS u8|s16|s24|s32|f32 FRAMES AMP\n", argv[0]);
        return 2;
    }
    PcmFormat format;
    format.rate = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
    format.channels = static_cast<std::uint16_t>(std::strtoul(argv[3], nullptr, 10));
    const std::string_view names[] = {"u8", "s16", "s24", "s32", "f32"};
    const PcmEncoding encodings[] = {PcmEncoding::Unsigned8, PcmEncoding::Signed16, PcmEncoding::Signed24,
                                     PcmEncoding::Signed32, PcmEncoding::Float32};
    bool known = false;
    for (int k = 0; k < 5; ++k) {
        if (argv[4] == names[k]) format.encoding = encodings[k], known = true;
    }
    const std::uint64_t frames = std::strtoull(argv[5], nullptr, 10);
    if (!known || !PcmFitsWave(format, frames)) return 2;
    std::vector<double> s(frames * format.channels);
    for (std::uint64_t n = 0; n < frames; ++n) {
        for (std::uint16_t c = 0; c < format.channels; ++c) {
            s[n * format.channels + c] = static_cast<double>(static_cast<int>((7 * n + 13 * c) % 201) - 100) / 100.0;
        }
    }
    std::vector<unsigned char> bytes(frames * format.BlockBytes());
    PcmEncoder(format, format.Gain(1.0), std::strtod(argv[6], nullptr), false).Encode(s.data(), frames, 0, bytes.data());
    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr) return 1;
    const bool written = WritePcmHeader(format, frames, file) == PcmHeaderBytes(format, frames) &&
                         WritePcmBytes(bytes.data(), bytes.size(), file);
    return std::fclose(file) == 0 && written ? 0 : 1;
}
