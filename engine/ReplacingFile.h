// A byte stream whose contents replace a file only once all of them are safely
// written. The bytes go into a fresh hidden file beside the target, which is
// renamed over it after the flush, the close and (when an existing file is
// replaced) the sync to disk succeeded; on any failure it is removed, so the
// target keeps its old bytes and no partial file is left.
//
// Everything that can be decided before the first byte is decided in Open, as
// opening the file with fopen(name, "wb") would decide it: an empty name, a
// missing directory or an existing file this process may not write refuse the
// open; the space the file will take is reserved, so a full disk is found
// before anything is rendered.
//
// Some targets cannot be replaced and are written in place instead: a device
// or a pipe; an existing file whose directory takes no new file; an existing
// file whose owner a new file could not keep (another user's file, also in a
// sticky directory such as /tmp, where the rename would be refused). A regular
// file written in place has its final size reserved before its old bytes are
// touched. POSIX only; no toolkit.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <sys/types.h>

class ReplacingFile {
public:
    enum class OpenResult {
        Opened,
        CannotOpen,  ///< no file can be written under that name
        NoSpace,     ///< the disk (or a quota) cannot hold the file; nothing was changed
    };

    ReplacingFile() = default;
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;
    /// Abandons whatever was not committed.
    ~ReplacingFile();

    /// Opens the stream for target, which will hold finalSize bytes.
    OpenResult Open(const char* target, std::uint64_t finalSize);
    /// The stream to write into; valid between Open and Commit or Abandon.
    std::FILE* Stream() const { return stream_; }
    /// Flushes, syncs and closes, then puts the bytes in place. False when any
    /// of it failed; the new bytes are then gone and the target is untouched
    /// (except when written in place).
    bool Commit();
    /// Closes and removes the unfinished file. A file written in place keeps
    /// its old bytes if none were written yet (its reserved room is given back).
    void Abandon();
    /// Whether the bytes go straight into the target (see above).
    bool WritesInPlace() const { return temporary_.empty() && stream_ != nullptr; }
    /// The system's reason (an errno value) why the last Open or Commit
    /// failed, for the user's message; 0 after a success.
    int Error() const { return error_; }

    /// Whether name has the form of this class's hidden temporary files.
    static bool IsTemporaryName(std::string_view name) noexcept;

private:
    OpenResult OpenInPlace(int fd, std::uint64_t finalSize);

    std::FILE* stream_ = nullptr;
    std::string target_;
    std::string temporary_;   // empty when writing in place
    bool replacing_ = false;  // the temporary file will take an existing file's place
    bool inPlace_ = false;    // a regular file rewritten from its start: cut its old tail at the end
    off_t oldSize_ = 0;       // its size before the room for the new bytes was reserved
    int error_ = 0;
};
