// A PCM WAVE file opened for playing: its format from the header, and its
// sample bytes read on demand by offset, so that a sound of any length is
// played without being loaded. Plain C++ (POSIX files); no toolkit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct WaveFormat {
    std::uint32_t rate = 0;
    std::uint16_t channels = 0;
    std::uint16_t bits = 0;  ///< 8 (unsigned) or 16 (signed, little-endian)
};

class WaveSource {
public:
    WaveSource() = default;
    WaveSource(const WaveSource&) = delete;
    WaveSource& operator=(const WaveSource&) = delete;
    ~WaveSource();

    /// Opens path and reads its header. False with failure set (a sentence
    /// for the user) when it is no file of 8- or 16-bit PCM this can play.
    bool Open(const std::string& path, std::string& failure);
    void Close();

    const WaveFormat& Format() const { return format_; }
    /// Bytes of sample data: the data chunk's size, or less when the file ends first.
    std::uint32_t DataBytes() const { return dataBytes_; }
    /// Reads count bytes of sample data from offset into out; returns how
    /// many were read, fewer only when reading failed or the file was cut short.
    std::size_t Read(std::uint32_t offset, std::uint8_t* out, std::size_t count) const;

private:
    int fd_ = -1;
    WaveFormat format_;
    std::uint64_t dataStart_ = 0;
    std::uint32_t dataBytes_ = 0;
};
