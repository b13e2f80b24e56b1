// What a rendered WAVE file holds, read back from the file: its format, the
// number of samples, and the level figures a tone's user checks first.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct SoundInfo {
    std::uint32_t rate = 0;
    std::uint16_t bits = 0;
    std::uint64_t samples = 0;
    /// Largest magnitude and root mean square relative to full scale (2^(bits-1)); 0 for silence.
    double peak = 0.0;
    double rms = 0.0;
};

/// Reads the file's samples; nothing when it cannot be read as our files are written.
std::optional<SoundInfo> MeasureWaveFile(const std::string& path);

/// 20 log10(ratio) with three decimals, or "-inf" for 0.
std::string Decibels(double ratio);
