// A fresh run tree for tests that touch files: <tmp>/bin and <tmp>/data,
// with the working directory moved into bin/ so the game's relative paths
// ("../data/...") land inside it. The old cwd comes back and the tree is
// removed when the object goes out of scope.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

struct TempRunTree {
    std::filesystem::path root;
    std::filesystem::path oldCwd;

    TempRunTree() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zp_run_XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        root = pattern;
        std::filesystem::create_directory(root / "bin");
        std::filesystem::create_directory(root / "data");
        oldCwd = std::filesystem::current_path();
        std::filesystem::current_path(root / "bin");
    }
    ~TempRunTree() {
        std::error_code ec;
        std::filesystem::current_path(oldCwd, ec);
        std::filesystem::remove_all(root, ec);
    }
    TempRunTree(const TempRunTree&) = delete;
    TempRunTree& operator=(const TempRunTree&) = delete;

    std::filesystem::path data(const std::string& name) const { return root / "data" / name; }
};
