// A fresh run tree for tests that touch files: <tmp>/bin and <tmp>/data,
// with the working directory moved into bin/ so the game's relative paths
// ("../data/...") land inside it. The old cwd comes back and the tree is
// removed when the object goes out of scope.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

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

    // Whole files in data/; a missing file reads as no bytes.
    std::vector<unsigned char> readData(const std::string& name) const {
        std::ifstream in(data(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void writeData(const std::string& name, const std::vector<unsigned char>& bytes) const {
        std::ofstream out(data(name), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
};
