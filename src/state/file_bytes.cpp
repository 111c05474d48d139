#include "state/file_bytes.h"

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static_assert(std::endian::native == std::endian::little, "files hold little-endian integers");

constexpr int MaxLinkHops = 40;  // as the kernel's own limit
// Fresh random temporary names tried before a save gives up: only something
// racing to take them could take them all.
constexpr int MostTemporaryNames = 100;

std::FILE* openRegularFile(const char* path) {
    // O_NONBLOCK: opening a FIFO would otherwise wait for a writer.
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) ::close(fd);
    return file;
}

void readField(std::FILE* file, void* field, std::size_t size) {
    unsigned char bytes[64];
    if (size > sizeof bytes) return;
    std::size_t got = std::fread(bytes, 1, size, file);
    std::memcpy(field, bytes, got);
}

void writeField(ByteSink* sink, const void* field, std::size_t size) {
    if (sink->length + size > sink->capacity) return;
    std::memcpy(sink->bytes + sink->length, field, size);
    sink->length += size;
}

static bool writeAll(int fd, const unsigned char* bytes, std::size_t length) {
    while (length > 0) {
        ssize_t n = ::write(fd, bytes, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

static bool sayNotSaved(const char* path, const char* why) {
    std::fprintf(stderr, "could not save %s: %s\n", path, why);
    return false;
}

// The file that path finally names through its symlinks, which need not
// exist yet (a dangling link names the file a save creates). A relative link
// is read against the folder the link sits in. Returns 0 or an errno.
static int followLinks(const char* path, std::string* target) {
    std::string at = path;
    for (int hop = 0; hop <= MaxLinkHops; hop++) {
        struct stat st;
        const bool missing = ::lstat(at.c_str(), &st) != 0;
        if (missing && errno != ENOENT) return errno;
        if (missing || !S_ISLNK(st.st_mode)) {
            *target = at;
            return 0;
        }
        char link[4096];
        ssize_t n = ::readlink(at.c_str(), link, sizeof link);
        if (n < 0) return errno;
        if (n == 0) return ENOENT;
        if (static_cast<std::size_t>(n) == sizeof link) return ENAMETOOLONG;
        std::string next(link, static_cast<std::size_t>(n));
        std::size_t slash = at.rfind('/');
        if (next[0] != '/' && slash != std::string::npos) next = at.substr(0, slash + 1) + next;
        at = next;
    }
    return ELOOP;
}

std::string temporaryPathFor(const std::string& target, std::uint64_t unique) {
    char part[17];
    std::snprintf(part, sizeof part, "%016llx", static_cast<unsigned long long>(unique));
    return target + "." + std::to_string(::getpid()) + "-" + part + ".tmp";
}

// Random, so that no number of leftovers from crashed runs, even runs that
// had this very pid (a sandbox's own pid namespace), can use the names up.
static std::uint64_t uniqueNumber() {
    std::uint64_t n = 0;
    if (::getrandom(&n, sizeof n, GRND_NONBLOCK) == sizeof n) return n;
    // No random source (an old kernel, a system call filter): the clock and
    // a count differ for every name as well.
    static std::uint64_t count = 0;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return (static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec)) ^
           (++count << 48);
}

static std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Puts something under a temporary name beside the target that nothing else
// holds; false (errno says why) when none could be had.
template <typename Place>
static bool placeUnderOwnName(const std::string& target, std::string* named, Place place) {
    for (int attempt = 0; attempt < MostTemporaryNames; attempt++) {
        *named = temporaryPathFor(target, uniqueNumber());
        if (place(named->c_str())) return true;
        if (errno != EEXIST) break;
    }
    named->clear();
    return false;
}

// Why a save failed: what it was doing (null while writing the bytes) and errno.
struct SaveFault {
    const char* step = nullptr;
    int err = 0;
};

static bool fault(SaveFault* f, const char* step) {
    f->step = step;
    f->err = errno;
    return false;
}

// The replaced file's permissions on the temporary file. Some filesystems
// (FAT through FUSE) refuse chmod and give every file one mode: that is no
// failure while the new file grants nothing the old one did not, though it
// may then grant less.
static bool keepMode(int fd, mode_t mode) {
    if (::fchmod(fd, mode) == 0) return true;
    const int refused = errno;
    struct stat st;
    if (::fstat(fd, &st) == 0 && (st.st_mode & 07777 & ~mode) == 0) return true;
    errno = refused;
    return false;
}

// Fills the temporary file, so that it is on disk whole before it is named
// or renamed.
static bool fillTemporary(int fd, const struct stat* old, const unsigned char* bytes, std::size_t length,
                          SaveFault* f) {
    if (old && !keepMode(fd, old->st_mode & 07777)) return fault(f, "its permissions could not be kept");
    return (writeAll(fd, bytes, length) && ::fsync(fd) == 0) || fault(f, nullptr);
}

// Less the umask, the old file's permissions: the temporary file is never
// more open than the file it replaces, not even before the chmod.
static mode_t creationMode(const struct stat* old) { return old ? old->st_mode & 0777 : 0644; }

// A temporary file that has no name until it is whole, so that a save cut
// short leaves nothing behind. False where the filesystem or a security
// policy does not allow it, or anything else fails; nothing is left behind
// then either.
static bool writeNameless(const std::string& target, const struct stat* old, const unsigned char* bytes,
                          std::size_t length, std::string* named, SaveFault* f) {
    if (::access("/proc/self/fd", X_OK) != 0) return false;
    const int fd = ::open(folderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, creationMode(old));
    if (fd < 0) return false;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    bool ok = fillTemporary(fd, old, bytes, length, f) && placeUnderOwnName(target, named, [&](const char* name) {
        return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name, AT_SYMLINK_FOLLOW) == 0;
    });
    if (::close(fd) != 0 && ok) {
        ::unlink(named->c_str());
        ok = false;
    }
    return ok;
}

// A temporary file with a name of its own from the start.
static bool writeNamed(const std::string& target, const struct stat* old, const unsigned char* bytes,
                       std::size_t length, std::string* named, SaveFault* f) {
    int fd = -1;
    if (!placeUnderOwnName(target, named, [&](const char* name) {
            fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, creationMode(old));
            return fd >= 0;
        }))
        return fault(f, errno == EEXIST ? "every temporary name tried beside it was taken"
                                        : "no temporary file could be made beside it");
    bool ok = fillTemporary(fd, old, bytes, length, f);
    if (::close(fd) != 0 && ok) ok = fault(f, nullptr);
    if (ok) return true;
    ::unlink(named->c_str());
    named->clear();
    return false;
}

bool saveFileWhole(const char* path, const unsigned char* bytes, std::size_t length) {
    std::string target;
    int err = followLinks(path, &target);
    if (err != 0) return sayNotSaved(path, std::strerror(err));

    // A file the player made read-only stays as it is, and a replaced file
    // keeps its permissions, or, where chmod is refused, may come out
    // stricter, never looser: the rename alone would ignore both. Renaming
    // over a directory, FIFO or device would put a file in its place.
    struct stat old;
    const bool exists = ::lstat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) return sayNotSaved(path, "not a regular file");
    if (exists && ::access(target.c_str(), W_OK) != 0) return sayNotSaved(path, std::strerror(errno));

    // No other save, in this run or another, can reach the temporary file,
    // and nothing that stands in its way is touched. Where no nameless file
    // can be written and named (no such files here, hard links refused), one
    // with a name of its own from the start is, and says why it failed.
    const struct stat* kept = exists ? &old : nullptr;
    std::string temp;
    SaveFault f;
    if (!writeNameless(target, kept, bytes, length, &temp, &f) &&
        !writeNamed(target, kept, bytes, length, &temp, &f)) {
        const std::string why = f.step ? std::string(f.step) + ": " + std::strerror(f.err) : std::strerror(f.err);
        return sayNotSaved(path, why.c_str());
    }
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
        err = errno;
        ::unlink(temp.c_str());
        return sayNotSaved(path, std::strerror(err));
    }
    return true;
}
