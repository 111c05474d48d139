// Byte-level file helpers shared by the profile and the replay files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// Opens path for reading when it names a regular file (after following
// links), without ever blocking: a directory, FIFO or device gives nullptr,
// as does a file that is missing or unreadable.
std::FILE* openRegularFile(const char* path);

// Reads fields in order from an open file. A field the file's end cuts
// through takes the bytes that are there as its first (low-order) bytes and
// keeps the rest; a field wholly past the end keeps its value.
void readField(std::FILE* file, void* field, std::size_t size);

// Collects the bytes of a file being written, to be saved in one go.
struct ByteSink {
    unsigned char* bytes;
    std::size_t capacity;
    std::size_t length;
};
void writeField(ByteSink* sink, const void* field, std::size_t size);

// Writes the bytes to a temporary file beside path and renames it over path,
// so that a failed or interrupted save leaves the old file whole, and two
// saves of one file at once each leave it whole, one or the other. A symlink is
// saved through: its final target is replaced and the link stays. A target
// that is not a regular file, or one the player cannot write, is left alone.
// On failure says so in one line on stderr and returns false.
bool saveFileWhole(const char* path, const unsigned char* bytes, std::size_t length);

// The name a save in this process gives its temporary file beside the file
// it replaces, unique the random number that it draws for each try.
std::string temporaryPathFor(const std::string& target, std::uint64_t unique);
