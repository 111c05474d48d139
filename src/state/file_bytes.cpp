#include "state/file_bytes.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

static_assert(std::endian::native == std::endian::little, "files hold little-endian integers");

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

bool saveFileWhole(const char* path, const unsigned char* bytes, std::size_t length) {
    // A file the player made read-only stays as it is, and a replaced file
    // keeps its permissions: the rename alone would ignore both.
    struct stat old;
    const bool exists = ::stat(path, &old) == 0;
    if (exists && ::access(path, W_OK) != 0) {
        std::fprintf(stderr, "could not save %s: %s\n", path, std::strerror(errno));
        return false;
    }
    std::string temp = std::string(path) + ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::fprintf(stderr, "could not save %s: %s\n", path, std::strerror(errno));
        return false;
    }
    bool ok = (!exists || ::fchmod(fd, old.st_mode & 07777) == 0) && writeAll(fd, bytes, length) && ::fsync(fd) == 0;
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && std::rename(temp.c_str(), path) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        std::fprintf(stderr, "could not save %s: %s\n", path, std::strerror(err));
    }
    return ok;
}
