// What the loader targets share: one run tree for the whole fuzzing run
// (the loaders read "../data/..."), a way to put the input there, and the
// checks that every loaded record lies within the settings' ranges.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "temp_run_tree.h"

inline TempRunTree& runTree() {
    static TempRunTree tree;
    return tree;
}

inline void writeDataFile(const char* name, const unsigned char* data, size_t size) {
    runTree().writeData(name, std::vector<unsigned char>(data, data + size));
}

// A broken invariant is a crash for libFuzzer: it keeps the input.
#define FUZZ_CHECK(cond)                                                          \
    do {                                                                          \
        if (!(cond)) {                                                            \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                         \
        }                                                                         \
    } while (0)

inline bool inRange(int value, int low, int high) { return value >= low && value <= high; }

inline bool nameEndsWithin(const char* name, size_t size) { return std::memchr(name, '\0', size) != nullptr; }
