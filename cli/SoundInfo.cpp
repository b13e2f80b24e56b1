/*
 * Measures a one-channel WAVE file in a single pass of 64 KiB blocks, keeping the largest
 * magnitude and the sum of squares, and divides by full scale only at the end.
 */
#include "SoundInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "WaveSource.h"

std::optional<SoundInfo> MeasureWaveFile(const std::string& path)
{
    WaveSource source;
    std::string failure;
    if (!source.Open(path, failure) || source.Format().channels != 1) return std::nullopt;
    SoundInfo info;
    info.rate = source.Format().rate;
    info.bits = source.Format().bits;
    const unsigned bytes = info.bits / 8;
    const double fullScale = info.bits == 8 ? 128.0 : 32768.0;
    // Division drops an incomplete last sample: 5 data bytes at 16 bits count as 2 samples.
    info.samples = source.DataBytes() / bytes;
    std::vector<std::uint8_t> buffer(64 * 1024);
    double largest = 0.0;
    double squares = 0.0;
    for (std::uint64_t offset = 0; offset < info.samples * bytes;) {
        const auto want =
            static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), info.samples * bytes - offset));
        if (source.Read(static_cast<std::uint32_t>(offset), buffer.data(), want) != want) return std::nullopt;
        for (std::size_t i = 0; i < want; i += bytes) {
            // 8-bit samples are unsigned around 128; 16-bit ones are signed, low byte first, so
            // bytes 00 80 give -32768.
            const double x = bytes == 1
                                 ? static_cast<double>(buffer[i]) - 128.0
                                 : static_cast<double>(static_cast<std::int16_t>(buffer[i] | buffer[i + 1] << 8));
            largest = std::max(largest, std::fabs(x));
            squares += x * x;
        }
        offset += want;
    }
    info.peak = largest / fullScale;
    // Without samples the mean would be 0/0, a NaN.
    info.rms = info.samples > 0 ? std::sqrt(squares / static_cast<double>(info.samples)) / fullScale : 0.0;
    return info;
}

std::string Decibels(double ratio)
{
    // The negated test also catches NaN; a ratio of 0.5 goes on to give "-6.021".
    if (!(ratio > 0.0)) return "-inf";
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", 20.0 * std::log10(ratio));
    return text;
}
