#include "state/file_bytes.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

static_assert(std::endian::native == std::endian::little, "files hold little-endian integers");

constexpr int MaxLinkHops = 40;  // as the kernel's own limit
// Names taken by what earlier runs left beside a file before a save gives up.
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

std::string temporaryPathFor(const std::string& target, int attempt) {
    return target + "." + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp";
}

static std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Puts something under the first of this process's temporary names beside
// the target that nothing else holds; false (errno says why) when none could be had.
template <typename Place>
static bool placeUnderOwnName(const std::string& target, std::string* named, Place place) {
    for (int attempt = 0; attempt < MostTemporaryNames; attempt++) {
        *named = temporaryPathFor(target, attempt);
        if (place(named->c_str())) return true;
        if (errno != EEXIST) break;
    }
    named->clear();
    return false;
}

// The file a save writes into. Where the filesystem allows, it has no name
// until it is whole, so that a save cut short leaves nothing behind;
// otherwise it gets a name of its own. Either way no other save, in this run
// or another, can reach it, and nothing that stands in its way is touched.
static int openTemporary(const std::string& target, std::string* named) {
    named->clear();
    int fd = -1;
    if (::access("/proc/self/fd", X_OK) == 0)
        fd = ::open(folderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    if (fd >= 0) return fd;
    placeUnderOwnName(target, named, [&](const char* name) {
        fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        return fd >= 0;
    });
    return fd;
}

// Gives a nameless temporary file the name it is renamed from.
static bool nameTemporary(int fd, const std::string& target, std::string* named) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return placeUnderOwnName(target, named, [&](const char* name) {
        return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name, AT_SYMLINK_FOLLOW) == 0;
    });
}

bool saveFileWhole(const char* path, const unsigned char* bytes, std::size_t length) {
    std::string target;
    int err = followLinks(path, &target);
    if (err != 0) return sayNotSaved(path, std::strerror(err));

    // A file the player made read-only stays as it is, and a replaced file
    // keeps its permissions: the rename alone would ignore both. Renaming
    // over a directory, FIFO or device would put a file in its place.
    struct stat old;
    const bool exists = ::lstat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) return sayNotSaved(path, "not a regular file");
    if (exists && ::access(target.c_str(), W_OK) != 0) return sayNotSaved(path, std::strerror(errno));

    std::string temp;
    int fd = openTemporary(target, &temp);
    if (fd < 0) return sayNotSaved(path, std::strerror(errno));
    bool ok = (!exists || ::fchmod(fd, old.st_mode & 07777) == 0) && writeAll(fd, bytes, length) &&
              ::fsync(fd) == 0 && (!temp.empty() || nameTemporary(fd, target, &temp));
    err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && std::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        if (!temp.empty()) ::unlink(temp.c_str());
        sayNotSaved(path, std::strerror(err));
    }
    return ok;
}
