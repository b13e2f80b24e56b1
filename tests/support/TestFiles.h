// Small helpers for tests that write real files: a scratch directory that is
// removed afterwards, and reading a file or a WAVE file's samples back.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

class ScratchDir {
public:
    ScratchDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kalvo-test-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~ScratchDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::filesystem::path Path(const std::string& name) const { return path_ / name; }
    const std::filesystem::path& Root() const { return path_; }
    /// Names of every entry in the directory, hidden ones included.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

private:
    std::filesystem::path path_;
};

/// A directory no one but root may add to while this lives: a user who owns
/// it is kept out too, and may clean it up again afterwards.
class ClosedDirectory {
public:
    explicit ClosedDirectory(std::filesystem::path path) : path_(std::move(path)) { ::chmod(path_.c_str(), 0555); }
    ~ClosedDirectory() { ::chmod(path_.c_str(), 0755); }
    ClosedDirectory(const ClosedDirectory&) = delete;
    ClosedDirectory& operator=(const ClosedDirectory&) = delete;

private:
    std::filesystem::path path_;
};

inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

/// The samples after a 44-byte header, as integers of the file's depth.
inline std::vector<int> SamplesOf(const std::vector<std::uint8_t>& file, int bits)
{
    std::vector<int> samples;
    if (bits == 8) {
        for (std::size_t i = 44; i < file.size(); ++i) samples.push_back(file[i]);
    } else {
        for (std::size_t i = 44; i + 1 < file.size(); i += 2) {
            samples.push_back(static_cast<std::int16_t>(file[i] | (file[i + 1] << 8)));
        }
    }
    return samples;
}
