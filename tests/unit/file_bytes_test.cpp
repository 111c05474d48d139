// Saves that meet other saves of the same file, and what earlier runs left
// beside it.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "state/file_bytes.h"
#include "temp_run_tree.h"

using Bytes = std::vector<unsigned char>;

static const char* const Saved = "../data/vs084_07.rpy";
constexpr std::size_t SavedSize = 72068;  // the longest versus replay

// Every byte of a version is its number, so a torn or mixed file shows.
static Bytes version(unsigned char n) { return Bytes(SavedSize, n); }

static bool isOneWholeVersion(const Bytes& b) {
    return b.size() == SavedSize && std::all_of(b.begin(), b.end(), [&](unsigned char c) { return c == b[0]; });
}

static Bytes readSaved() {
    Bytes b;
    std::FILE* f = openRegularFile(Saved);
    if (!f) return b;
    unsigned char piece[8192];
    std::size_t n;
    while ((n = std::fread(piece, 1, sizeof piece, f)) > 0) b.insert(b.end(), piece, piece + n);
    std::fclose(f);
    return b;
}

// Runs body in a child process; its exit code.
template <typename Body>
static pid_t inChild(Body body) {
    const pid_t pid = fork();
    if (pid == 0) _exit(body());
    return pid;
}

static int exitCodeOf(pid_t pid) {
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Two copies of the game saving one file over and over while a third reads
// it: every save succeeds, every read finds one save's bytes whole, and no
// temporary file is left.
TEST(SaveFileWhole, TwoCopiesSavingAtOnceEachSucceedAndReadsSeeOneWholeVersion) {
    constexpr int SavesEach = 300;
    TempRunTree tree;
    ASSERT_TRUE(saveFileWhole(Saved, version(0).data(), SavedSize));
    int stop[2];
    ASSERT_EQ(pipe(stop), 0);
    // Exit code: 0, 1 for a torn read, 2 when it could not read at all.
    const pid_t reader = inChild([&] {
        close(stop[1]);
        int reads = 0;
        pollfd done{stop[0], POLLIN, 0};
        while (poll(&done, 1, 0) == 0) {
            if (!isOneWholeVersion(readSaved())) return 1;
            reads++;
        }
        return reads > 0 ? 0 : 2;
    });
    close(stop[0]);
    pid_t writers[2];
    for (int w = 0; w < 2; w++) {
        writers[w] = inChild([w] {
            int failed = 0;
            for (int i = 0; i < SavesEach; i++) {
                const Bytes b = version(static_cast<unsigned char>(1 + w * 128 + i % 127));
                failed += !saveFileWhole(Saved, b.data(), b.size());
            }
            return std::min(failed, 100);
        });
    }
    EXPECT_EQ(exitCodeOf(writers[0]), 0) << "saves that failed";
    EXPECT_EQ(exitCodeOf(writers[1]), 0) << "saves that failed";
    close(stop[1]);
    EXPECT_EQ(exitCodeOf(reader), 0) << "1: a read saw a torn or empty file";
    EXPECT_TRUE(isOneWholeVersion(tree.readData("vs084_07.rpy")));
    EXPECT_EQ(tree.listing().size(), 2u) << "data/ should hold the saved file alone";
}

// Whatever stands where a save might put its temporary file (the name older
// versions used, or the names this run would give it) neither stops the save
// nor is touched by it.
TEST(SaveFileWhole, LeftoversWhereTheTemporaryFileMightGoNeitherStopNorSuffer) {
    namespace fs = std::filesystem;
    const char* const kinds[] = {"file", "folder", "fifo", "link to a file", "dangling link"};
    for (const char* kind : kinds) {
        SCOPED_TRACE(kind);
        TempRunTree tree;
        tree.writeData("keep.dat", {9});
        std::vector<std::string> places = {std::string(Saved) + ".tmp"};
        for (int attempt = 0; attempt < 3; attempt++) places.push_back(temporaryPathFor(Saved, attempt));
        for (const std::string& place : places) {
            const std::string k = kind;
            if (k == "file") {
                std::fclose(std::fopen(place.c_str(), "w"));
            } else if (k == "folder") {
                fs::create_directory(place);
            } else if (k == "fifo") {
                ASSERT_EQ(mkfifo(place.c_str(), 0644), 0);
            } else {
                fs::create_symlink(k == "link to a file" ? "keep.dat" : "gone.dat", place);
            }
        }
        auto before = tree.listing();
        for (unsigned char n : {1, 2}) {
            testing::internal::CaptureStderr();
            EXPECT_TRUE(saveFileWhole(Saved, version(n).data(), SavedSize));
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
            EXPECT_EQ(tree.readData("vs084_07.rpy"), version(n));
        }
        auto after = tree.listing();
        after.erase("data/vs084_07.rpy");
        EXPECT_EQ(after, before);
    }
}
