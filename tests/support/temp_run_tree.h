// A fresh run tree for tests that touch files: <tmp>/bin and <tmp>/data,
// with the working directory moved into bin/ so the game's relative paths
// ("../data/...") land inside it. The old cwd comes back and the tree is
// removed when the object goes out of scope.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

// What can stand at a data file's path.
enum class DataPathKind {
    File,
    Folder,
    Fifo,
    LinkToFile,    // through a second link in another folder, both relative
    LinkToFolder,
    LinkToDevice,
    DanglingLink,  // to a missing file in a folder that exists
    Unreadable,    // a file; runWithoutReadPermission takes its read permission
};

// Exit codes of runWithoutReadPermission's child of its own: the file could
// be opened all the same (the case would test nothing), or the child could
// not be set up.
constexpr int CouldStillRead = 90;
constexpr int ChildFailed = 91;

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

    // Whole files; a missing file reads as no bytes.
    static std::vector<unsigned char> readFile(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::vector<unsigned char> readData(const std::string& name) const { return readFile(data(name)); }
    void writeData(const std::string& name, const std::vector<unsigned char>& bytes) const {
        std::ofstream out(data(name), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // Puts a kind of thing at data/<name>, with bytes in the file where there
    // is one. Returns where the file the path finally names lies, from the
    // root ("" for a folder or device).
    std::string placeAtData(DataPathKind kind, const std::string& name, const std::vector<unsigned char>& bytes) const {
        namespace fs = std::filesystem;
        fs::create_directory(root / "keep");
        const fs::path at = data(name);
        switch (kind) {
            case DataPathKind::File:
            case DataPathKind::Unreadable:
                writeData(name, bytes);
                return "data/" + name;
            case DataPathKind::Folder:
                fs::create_directory(at);
                return "";
            case DataPathKind::Fifo:
                if (mkfifo(at.c_str(), 0644) != 0) throw std::runtime_error("mkfifo failed");
                return "";
            case DataPathKind::LinkToFile: {
                std::ofstream out(root / "keep" / "real.dat", std::ios::binary);
                out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
                fs::create_symlink("real.dat", root / "keep" / "link.dat");
                fs::create_symlink("../keep/link.dat", at);
                return "keep/real.dat";
            }
            case DataPathKind::LinkToFolder:
                fs::create_symlink("../keep", at);
                return "";
            case DataPathKind::LinkToDevice: {
                // A null device of our own where we may make one, so that a
                // save that wrongly replaced it could not harm the system's.
                const fs::path device = root / "keep" / "null";
                const bool made = mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
                fs::create_symlink(made ? device : fs::path("/dev/null"), at);
                return "";
            }
            case DataPathKind::DanglingLink:
                fs::create_symlink("../keep/later.dat", at);
                return "keep/later.dat";
        }
        return "";
    }

    // Every entry under the root but bin/, as its kind and what it holds,
    // links not followed: a save that replaced a link, a folder or a device,
    // or left a file behind, shows here.
    std::map<std::string, std::string> listing() const {
        namespace fs = std::filesystem;
        std::map<std::string, std::string> entries;
        for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
            const std::string name = it->path().lexically_relative(root).string();
            if (name == "bin") {
                it.disable_recursion_pending();
                continue;
            }
            const fs::file_status status = it->symlink_status();
            std::string& what = entries[name];
            if (fs::is_symlink(status)) what = "link to " + fs::read_symlink(it->path()).string();
            else if (fs::is_directory(status)) what = "folder";
            else if (fs::is_fifo(status)) what = "fifo";
            else if (fs::is_character_file(status)) what = "device";
            else {
                std::vector<unsigned char> bytes = readFile(it->path());
                what = "file " + std::string(bytes.begin(), bytes.end());
            }
        }
        return entries;
    }

    // Runs body in a child process that cannot read data/<name>: as an
    // ordinary user who owns the tree when the test runs as root (whose reads
    // no permission stops), with the file's read permission off. The child's
    // stderr goes to bin/stderr.txt. Returns body's exit code or one of the
    // child's own above.
    // The file's read permission is given back afterwards.
    int runWithoutReadPermission(const std::string& name, const std::function<int()>& body) const {
        namespace fs = std::filesystem;
        constexpr uid_t Nobody = 65534;
        const fs::path file = data(name);
        pid_t pid = fork();
        if (pid == 0) {
            if (geteuid() == 0) {
                std::error_code ec;
                for (auto& entry : fs::recursive_directory_iterator(root, ec)) lchown(entry.path().c_str(), Nobody, Nobody);
                lchown(root.c_str(), Nobody, Nobody);
                if (setgroups(0, nullptr) != 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0) _exit(ChildFailed);
            }
            if (chmod(file.c_str(), S_IWUSR) != 0) _exit(ChildFailed);
            int fd = open(file.c_str(), O_RDONLY);
            if (fd >= 0) _exit(CouldStillRead);
            fd = open((root / "bin" / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || dup2(fd, 2) < 0) _exit(ChildFailed);
            _exit(body());
        }
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid) return ChildFailed;
        std::error_code ec;
        fs::permissions(file, fs::perms::owner_read, fs::perm_options::add, ec);
        return WIFEXITED(status) ? WEXITSTATUS(status) : ChildFailed;
    }

    // Runs body and gives its result and what it wrote on stderr: here, or
    // for an Unreadable path through runWithoutReadPermission.
    int runTellingStderr(DataPathKind kind, const std::string& name, const std::function<int()>& body,
                         std::string* said) const {
        const std::filesystem::path log = root / "bin" / "stderr.txt";
        int result;
        if (kind == DataPathKind::Unreadable) {
            result = runWithoutReadPermission(name, body);
        } else {
            std::fflush(stderr);
            const int kept = dup(2);
            const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 2);
            close(fd);
            result = body();
            std::fflush(stderr);
            dup2(kept, 2);
            close(kept);
        }
        const std::vector<unsigned char> text = readFile(log);
        said->assign(text.begin(), text.end());
        return result;
    }
};

// Runs body with files limited to a size: a save that writes more fails
// midway, as on a full disk, which no permission bit can make happen for
// root.
inline void withFileSizeLimit(rlim_t bytes, const std::function<void()>& body) {
    rlimit before;
    getrlimit(RLIMIT_FSIZE, &before);
    rlimit limited = before;
    limited.rlim_cur = bytes;
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);  // the write fails instead of killing the test
    setrlimit(RLIMIT_FSIZE, &limited);
    body();
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, oldHandler);
}
