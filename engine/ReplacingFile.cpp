#include "ReplacingFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>

namespace {

// ".kalvo-" + 8 random characters + ".tmp": hidden, and short, so that a
// target name near the file system's 255-byte limit still has a temporary
// name that fits.
constexpr char kTemporaryPrefix[] = ".kalvo-";
constexpr char kTemporarySuffix[] = ".tmp";
constexpr char kRandomAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kRandomLength = 8;
// A temporary file that nobody holds locked and that has not been written for
// this long belongs to a program that was killed mid-render.
constexpr std::time_t kStaleSeconds = 60;
// As many links as the kernel follows before it answers ELOOP.
constexpr int kMaxLinkHops = 40;

std::string DirectoryOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Symbolic links are followed, so that the file a link names is written (or
// created, for a dangling link) and the link itself stays a link. Empty, with
// errno set, when the chain does not end (fopen would fail with ELOOP) or a
// link cannot be read.
std::string FollowLinks(std::string path)
{
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        struct stat link {};
        if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
        char target[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
        if (length < 0) return {};
        if (length == 0 || static_cast<std::size_t>(length) >= sizeof target) {
            errno = ENAMETOOLONG;
            return {};
        }
        const std::string next(target, static_cast<std::size_t>(length));
        path = next.front() == '/' ? next : DirectoryOf(path) + "/" + next;
    }
    errno = ELOOP;
    return {};
}

std::string RandomSuffix()
{
    unsigned char bytes[kRandomLength] = {};
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        // Without the kernel's generator the clock and the process still make
        // a name that O_EXCL checks.
        const auto mix = static_cast<unsigned long>(std::time(nullptr)) * 2654435761u + ::getpid();
        for (std::size_t i = 0; i < kRandomLength; ++i) bytes[i] = static_cast<unsigned char>(mix >> (i * 4));
    }
    std::string suffix;
    for (unsigned char b : bytes) suffix += kRandomAlphabet[b % (sizeof kRandomAlphabet - 1)];
    return suffix;
}

// A new, exclusively created and locked file in directory; -1, with errno
// set, when the directory takes no new file. The mode is 0666 less the umask, applied by
// the kernel as for any new file.
int CreateTemporary(const std::string& directory, std::string& name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = directory + "/" + kTemporaryPrefix + RandomSuffix() + kTemporarySuffix;
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            // The lock tells other renders that this file is alive.
            ::flock(fd, LOCK_EX);
            return fd;
        }
        if (errno != EEXIST) break;
    }
    const int error = errno;
    name.clear();
    errno = error;
    return -1;
}

// Removes this user's temporary files that a killed render left in directory:
// only those nobody holds locked and that have not been written for a while.
// Allocates nothing, so the directory is always closed again.
void RemoveStaleTemporaries(const std::string& directory)
{
    DIR* entries = ::opendir(directory.c_str());
    if (entries == nullptr) return;
    const int dirFd = ::dirfd(entries);
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(entries)) {
        if (!ReplacingFile::IsTemporaryName(entry->d_name)) continue;
        const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat file {};
        if (::fstat(fd, &file) == 0 && S_ISREG(file.st_mode) && file.st_uid == ::geteuid() &&
            now - file.st_mtime > kStaleSeconds && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            ::unlinkat(dirFd, entry->d_name, 0);
        }
        ::close(fd);
    }
    ::closedir(entries);
}

// After a rename the directory entry must reach the disk too, or a crash could
// bring back the old file's name without either file's bytes.
void SyncDirectory(const std::string& directory)
{
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool IsNoSpace(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

// A descriptor closed on every way out of Open, an exception included, unless released.
struct Descriptor {
    int fd = -1;
    Descriptor() = default;
    explicit Descriptor(int f) : fd(f) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (fd >= 0) ::close(fd);
    }
    int Release()
    {
        const int f = fd;
        fd = -1;
        return f;
    }
};

}  // namespace

bool ReplacingFile::IsTemporaryName(std::string_view name) noexcept
{
    constexpr std::string_view prefix = kTemporaryPrefix;
    constexpr std::string_view suffix = kTemporarySuffix;
    return name.size() == prefix.size() + kRandomLength + suffix.size() && name.starts_with(prefix) &&
           name.ends_with(suffix) &&
           name.find_first_not_of(kRandomAlphabet, prefix.size()) == name.size() - suffix.size();
}

ReplacingFile::~ReplacingFile() { Abandon(); }

ReplacingFile::OpenResult ReplacingFile::Open(const char* target, std::uint64_t finalSize)
{
    Abandon();
    temporary_.clear();
    replacing_ = false;
    inPlace_ = false;
    error_ = 0;
    // Each refusal keeps the system's reason, as fopen would have set errno.
    auto refuse = [this](OpenResult result, int error) {
        error_ = error;
        return result;
    };
    if (target == nullptr || *target == '\0') return refuse(OpenResult::CannotOpen, ENOENT);
    target_ = FollowLinks(target);
    if (target_.empty()) return refuse(OpenResult::CannotOpen, errno);
    const std::string directory = DirectoryOf(target_);

    struct stat existing {};
    const bool exists = ::stat(target_.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT) return refuse(OpenResult::CannotOpen, errno);
    if (exists && !S_ISREG(existing.st_mode)) {
        stream_ = std::fopen(target_.c_str(), "wb");
        return stream_ != nullptr ? OpenResult::Opened : refuse(OpenResult::CannotOpen, errno);
    }

    // An existing file must be one this process may write, as for fopen; the
    // descriptor serves if it has to be written in place.
    Descriptor existingFd;
    if (exists) {
        existingFd.fd = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (existingFd.fd < 0) return refuse(OpenResult::CannotOpen, errno);
    }

    Descriptor fd(CreateTemporary(directory, temporary_));
    if (fd.fd < 0) {
        // The directory takes no new file; an existing file can still be rewritten.
        if (!exists) return refuse(OpenResult::CannotOpen, errno);
        return OpenInPlace(existingFd.Release(), finalSize);
    }
    if (exists) {
        // The new file takes the old one's owner and mode. Where the owner
        // cannot be kept (another user's file), the file is rewritten in place
        // as fopen would; in a sticky directory the rename would be refused anyway.
        struct stat fresh {};
        const bool ownerKept = ::fstat(fd.fd, &fresh) == 0 &&
                               ((fresh.st_uid == existing.st_uid && fresh.st_gid == existing.st_gid) ||
                                ::fchown(fd.fd, existing.st_uid, existing.st_gid) == 0);
        if (!ownerKept) {
            ::unlink(temporary_.c_str());
            temporary_.clear();
            return OpenInPlace(existingFd.Release(), finalSize);
        }
        ::fchmod(fd.fd, existing.st_mode & 07777);
    }
    RemoveStaleTemporaries(directory);
    replacing_ = exists;
    const int reserved = finalSize > 0 ? ::posix_fallocate(fd.fd, 0, static_cast<off_t>(finalSize)) : 0;
    if (IsNoSpace(reserved)) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
        return refuse(OpenResult::NoSpace, reserved);
    }
    stream_ = ::fdopen(fd.fd, "wb");
    if (stream_ == nullptr) {
        const int error = errno;
        ::unlink(temporary_.c_str());
        temporary_.clear();
        return refuse(OpenResult::CannotOpen, error);
    }
    fd.Release();  // the stream owns it now
    return OpenResult::Opened;
}

ReplacingFile::OpenResult ReplacingFile::OpenInPlace(int fd, std::uint64_t finalSize)
{
    // The whole new size is reserved before the first old byte is overwritten:
    // a full disk then leaves the old file as it was.
    struct stat old {};
    oldSize_ = ::fstat(fd, &old) == 0 ? old.st_size : 0;
    const int reserved = finalSize > 0 ? ::posix_fallocate(fd, 0, static_cast<off_t>(finalSize)) : 0;
    if (IsNoSpace(reserved)) {
        ::close(fd);
        error_ = reserved;
        return OpenResult::NoSpace;
    }
    stream_ = ::fdopen(fd, "wb");  // "w" on a descriptor does not truncate
    if (stream_ == nullptr) {
        error_ = errno;
        ::close(fd);
        return OpenResult::CannotOpen;
    }
    inPlace_ = true;
    return OpenResult::Opened;
}

bool ReplacingFile::Commit()
{
    if (stream_ == nullptr) return false;
    error_ = 0;
    // The first failure's reason is the one the user is told.
    auto succeeded = [this](bool done) {
        if (!done && error_ == 0) error_ = errno != 0 ? errno : EIO;
        return done;
    };
    // A stream may have accepted bytes after an earlier failure; its error flag remembers.
    bool ok = std::ferror(stream_) == 0;
    if (!ok) error_ = EIO;
    ok = succeeded(std::fflush(stream_) == 0) && ok;
    const int fd = ::fileno(stream_);
    if (inPlace_ && ok) {
        // A file rewritten from its start loses the old bytes beyond the new end.
        const off_t end = ::ftello(stream_);
        ok = succeeded(end >= 0 && ::ftruncate(fd, end) == 0);
    }
    // Before the new bytes take an existing file's place they must be on the
    // disk, or a crash could leave neither the old file nor the new one. A
    // brand-new file protects nothing that existed and is not synced.
    if (replacing_) ok = succeeded(::fdatasync(fd) == 0) && ok;
    ok = succeeded(std::fclose(stream_) == 0) && ok;
    stream_ = nullptr;
    inPlace_ = false;
    if (temporary_.empty()) return ok;
    if (ok) ok = succeeded(::rename(temporary_.c_str(), target_.c_str()) == 0);
    if (!ok) {
        ::unlink(temporary_.c_str());
    } else if (replacing_) {
        SyncDirectory(DirectoryOf(target_));
    }
    temporary_.clear();
    return ok;
}

void ReplacingFile::Abandon()
{
    if (stream_ != nullptr) {
        // Reserving the room may have lengthened a file rewritten in place;
        // untouched, it goes back to its old length. Abandoning reports
        // nothing (the caller reports what made it abandon): a failure here
        // leaves the length the reservation gave.
        if (inPlace_ && std::ftell(stream_) == 0) {
            [[maybe_unused]] const int truncated = ::ftruncate(::fileno(stream_), oldSize_);
        }
        std::fclose(stream_);
        stream_ = nullptr;
    }
    inPlace_ = false;
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}
