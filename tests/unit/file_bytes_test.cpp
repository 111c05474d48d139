// Saves that meet other saves of the same file, what earlier runs left
// beside it, and systems that refuse part of what a save does.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "state/file_bytes.h"
#include "temp_run_tree.h"

// Stand-ins for system calls, ahead of libc's in this program. Each passes
// every call on until a test sets it otherwise.
namespace refuse {
pid_t pid = 0;                // getpid gives this
bool renameCrashes = false;   // the process ends, exit code 0, where rename would run
int linkWith = 0;             // linkat fails with this errno
int linkCalls = 0;
int chmodWith = 0;            // fchmod fails with this errno, leaving the file with chmodLeaves
mode_t chmodLeaves = 0;
int chmodCalls = 0;
mode_t chmodFound = 0;        // every mode a file had as fchmod came to it, or'd together
int renameWith = 0;           // rename fails with this errno
int randomWith = 0;           // getrandom fails with this errno
std::deque<std::uint64_t> randoms;  // or gives these first
bool randomRepeats = false;   // and the last of them for ever

void reset() {
    pid = 0;
    renameCrashes = false;
    linkWith = linkCalls = chmodWith = chmodCalls = renameWith = randomWith = 0;
    chmodFound = 0;
    randoms.clear();
    randomRepeats = false;
}
}  // namespace refuse

template <typename F>
static F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

extern "C" int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) noexcept {
    refuse::linkCalls++;
    if (refuse::linkWith) {
        errno = refuse::linkWith;
        return -1;
    }
    static const auto call = real<int (*)(int, const char*, int, const char*, int)>("linkat");
    return call(fromDir, from, toDir, to, flags);
}

extern "C" int fchmod(int fd, mode_t mode) noexcept {
    static const auto call = real<int (*)(int, mode_t)>("fchmod");
    refuse::chmodCalls++;
    struct stat st;
    if (fstat(fd, &st) == 0) refuse::chmodFound |= st.st_mode & 07777;
    if (!refuse::chmodWith) return call(fd, mode);
    call(fd, refuse::chmodLeaves);
    errno = refuse::chmodWith;
    return -1;
}

extern "C" pid_t getpid() noexcept {
    static const auto call = real<pid_t (*)()>("getpid");
    return refuse::pid ? refuse::pid : call();
}

extern "C" int rename(const char* from, const char* to) noexcept {
    if (refuse::renameCrashes) _exit(0);
    if (refuse::renameWith) {
        errno = refuse::renameWith;
        return -1;
    }
    static const auto call = real<int (*)(const char*, const char*)>("rename");
    return call(from, to);
}

extern "C" ssize_t getrandom(void* buffer, size_t length, unsigned flags) noexcept {
    if (refuse::randomWith) {
        errno = refuse::randomWith;
        return -1;
    }
    if (!refuse::randoms.empty() && length == sizeof(std::uint64_t)) {
        std::memcpy(buffer, &refuse::randoms.front(), length);
        if (refuse::randoms.size() > 1 || !refuse::randomRepeats) refuse::randoms.pop_front();
        return static_cast<ssize_t>(length);
    }
    static const auto call = real<ssize_t (*)(void*, size_t, unsigned)>("getrandom");
    return call(buffer, length, flags);
}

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

static void makeLeftover(const std::string& kind, const std::string& place) {
    namespace fs = std::filesystem;
    if (kind == "file") {
        std::fclose(std::fopen(place.c_str(), "w"));
    } else if (kind == "folder") {
        fs::create_directory(place);
    } else if (kind == "fifo") {
        ASSERT_EQ(mkfifo(place.c_str(), 0644), 0);
    } else {
        fs::create_symlink(kind == "link to a file" ? "keep.dat" : "gone.dat", place);
    }
}

// Whatever stands where a save might put its temporary file (the names
// older versions used, or the very names this save draws first) neither
// stops the save nor is touched by it.
TEST(SaveFileWhole, LeftoversWhereTheTemporaryFileMightGoNeitherStopNorSuffer) {
    const std::uint64_t drawnFirst[] = {1, 0xDEADBEEF, ~0ull};
    for (const char* kind : {"file", "folder", "fifo", "link to a file", "dangling link"}) {
        SCOPED_TRACE(kind);
        TempRunTree tree;
        tree.writeData("keep.dat", {9});
        std::vector<std::string> places = {std::string(Saved) + ".tmp"};
        const std::string ownPid = std::string(Saved) + "." + std::to_string(getpid());
        for (int attempt = 0; attempt < 3; attempt++) places.push_back(ownPid + "-" + std::to_string(attempt) + ".tmp");
        for (std::uint64_t n : drawnFirst) places.push_back(temporaryPathFor(Saved, n));
        for (const std::string& place : places) makeLeftover(kind, place);
        auto before = tree.listing();
        for (unsigned char n : {1, 2}) {
            refuse::randoms.assign(std::begin(drawnFirst), std::end(drawnFirst));
            testing::internal::CaptureStderr();
            EXPECT_TRUE(saveFileWhole(Saved, version(n).data(), SavedSize));
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
            EXPECT_TRUE(refuse::randoms.empty()) << "the taken names were not tried";
            EXPECT_EQ(tree.readData("vs084_07.rpy"), version(n));
        }
        refuse::reset();
        auto after = tree.listing();
        after.erase("data/vs084_07.rpy");
        EXPECT_EQ(after, before);
    }
}

// Many runs that had this very pid, as in a sandbox that gives the
// game the same pid each time, each ending between a save's link and its
// rename, with or without a random source: more leftovers than the names a
// save tries, and the next save goes through all the same. Only names that are all taken as
// fast as a save draws them stop it, and it says so.
TEST(SaveFileWhole, NoNumberOfLeftoversUsesUpTheTemporaryNames) {
    for (int noRandom : {0, ENOSYS}) {
        SCOPED_TRACE(noRandom ? "no random source" : "random source");
        TempRunTree tree;
        ASSERT_TRUE(saveFileWhole(Saved, version(1).data(), SavedSize));
        refuse::pid = 4242;
        refuse::randomWith = noRandom;
        constexpr int Runs = 250;
        int crashed = 0;
        for (int run = 0; run < Runs; run++) {
            crashed += exitCodeOf(inChild([] {
                           refuse::renameCrashes = true;
                           const unsigned char small = 3;
                           saveFileWhole(Saved, &small, 1);
                           return 1;  // the save ended before its rename
                       })) == 0;
        }
        EXPECT_EQ(crashed, Runs);
        EXPECT_EQ(tree.listing().size(), 2u + Runs) << "data/, the file and a leftover of each run";
        EXPECT_TRUE(saveFileWhole(Saved, version(2).data(), SavedSize));
        refuse::reset();
        EXPECT_EQ(tree.readData("vs084_07.rpy"), version(2));
        EXPECT_EQ(tree.listing().size(), 2u + Runs);
    }
    TempRunTree tree;
    ASSERT_TRUE(saveFileWhole(Saved, version(1).data(), SavedSize));
    makeLeftover("file", temporaryPathFor(Saved, 7));
    const auto before = tree.listing();
    refuse::randoms = {7};
    refuse::randomRepeats = true;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(saveFileWhole(Saved, version(2).data(), SavedSize));
    const std::string said = testing::internal::GetCapturedStderr();
    refuse::reset();
    EXPECT_EQ(said,
              "could not save ../data/vs084_07.rpy: every temporary name tried beside it was taken: File exists\n");
    EXPECT_EQ(tree.listing(), before);
}

// Systems that refuse a step: a security policy or filesystem without hard
// links for nameless files, a filesystem without chmod (FAT through FUSE,
// where every file has one mode). The save goes through where the file it
// leaves is no more open than the one it replaced, and fails whole
// otherwise.
TEST(SaveFileWhole, RefusedLinkOrChmodSavesUnlessPermissionsWouldLoosen) {
    struct Case {
        const char* name;
        int linkWith, chmodWith;
        mode_t before, leaves, after;  // the file's mode; what a refused chmod leaves; the mode saved
        bool saved;
    };
    const Case cases[] = {
        {"hard link refused", EPERM, 0, 0640, 0, 0640, true},
        {"no hard link for a nameless file", EOPNOTSUPP, 0, 0600, 0, 0600, true},
        {"chmod refused, mode already the old one", 0, ENOSYS, 0640, 0640, 0640, true},
        {"chmod refused, mode stricter than the old one", 0, ENOSYS, 0664, 0644, 0644, true},
        {"chmod refused, mode looser than the old one", 0, ENOSYS, 0600, 0755, 0600, false},
        {"both refused", EPERM, EPERM, 0644, 0644, 0644, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempRunTree tree;
        ASSERT_TRUE(saveFileWhole(Saved, version(1).data(), SavedSize));
        ASSERT_EQ(chmod(tree.data("vs084_07.rpy").c_str(), c.before), 0);
        const auto before = tree.listing();
        refuse::linkWith = c.linkWith;
        refuse::chmodWith = c.chmodWith;
        refuse::chmodLeaves = c.leaves;
        testing::internal::CaptureStderr();
        EXPECT_EQ(saveFileWhole(Saved, version(2).data(), SavedSize), c.saved);
        const std::string said = testing::internal::GetCapturedStderr();
        const int linkCalls = refuse::linkCalls;
        refuse::reset();
        struct stat st;
        ASSERT_EQ(stat(tree.data("vs084_07.rpy").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.after);
        if (c.linkWith) {
            EXPECT_GT(linkCalls, 0) << "the nameless file was never tried";
        }
        if (c.saved) {
            EXPECT_EQ(said, "");
            EXPECT_EQ(tree.readData("vs084_07.rpy"), version(2));
            EXPECT_EQ(tree.listing().size(), before.size());
        } else {
            EXPECT_EQ(said, "could not save ../data/vs084_07.rpy: its permissions could not be kept: "
                            "Function not implemented\n");
            EXPECT_EQ(tree.listing(), before);
        }
    }
}

// What the run tree holds, by name alone, so that a failure shows what is
// left over rather than every byte of the saved file.
static std::vector<std::string> namesIn(const TempRunTree& tree) {
    std::vector<std::string> names;
    for (const auto& entry : tree.listing()) names.push_back(entry.first);
    return names;
}

// Sets the umask for one test, so that what it sees does not depend on the
// umask it was started with.
struct UmaskForTest {
    mode_t old;
    explicit UmaskForTest(mode_t mask) : old(umask(mask)) {}
    ~UmaskForTest() { umask(old); }
};

// Not even between its creation and its chmod is the temporary file more
// open than the file it replaces, whichever kind of temporary file it is.
TEST(SaveFileWhole, TemporaryFileIsNoMoreOpenThanTheOldOneEvenBeforeItsChmod) {
    const UmaskForTest mask(022);
    for (mode_t before : {0600, 0640}) {
        for (int linkWith : {0, EPERM}) {
            SCOPED_TRACE(testing::Message() << std::oct << before << (linkWith ? ", named file" : ", nameless file"));
            TempRunTree tree;
            ASSERT_TRUE(saveFileWhole(Saved, version(1).data(), SavedSize));
            ASSERT_EQ(chmod(tree.data("vs084_07.rpy").c_str(), before), 0);
            refuse::reset();
            refuse::linkWith = linkWith;
            EXPECT_TRUE(saveFileWhole(Saved, version(2).data(), SavedSize));
            const int calls = refuse::chmodCalls;
            const mode_t found = refuse::chmodFound;
            refuse::reset();
            EXPECT_EQ(calls, linkWith ? 2 : 1) << "each attempt's file comes to its chmod";
            EXPECT_TRUE((found & ~before) == 0) << "before its chmod: 0" << std::oct << found;
        }
    }
}

// Both attempts fail, for reasons of their own: the nameless file's chmod is
// refused and would leave it looser, and every name the named file draws is
// taken. The line gives the reason of the last attempt, the named one.
TEST(SaveFileWhole, WhenBothAttemptsFailTheLineSaysWhyTheNamedOneDid) {
    TempRunTree tree;
    ASSERT_TRUE(saveFileWhole(Saved, version(1).data(), SavedSize));
    ASSERT_EQ(chmod(tree.data("vs084_07.rpy").c_str(), 0600), 0);
    makeLeftover("file", temporaryPathFor(Saved, 7));
    const auto before = namesIn(tree);
    refuse::chmodWith = ENOSYS;
    refuse::chmodLeaves = 0644;
    refuse::randoms = {7};
    refuse::randomRepeats = true;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(saveFileWhole(Saved, version(2).data(), SavedSize));
    const std::string said = testing::internal::GetCapturedStderr();
    const int chmodCalls = refuse::chmodCalls;
    refuse::reset();
    EXPECT_EQ(chmodCalls, 1) << "the nameless attempt should fail at its chmod, the named one before its own";
    EXPECT_EQ(said,
              "could not save ../data/vs084_07.rpy: every temporary name tried beside it was taken: File exists\n");
    EXPECT_EQ(namesIn(tree), before);
    EXPECT_TRUE(tree.readData("vs084_07.rpy") == version(1)) << "the old file was not left whole";
}

// A rename that fails, whichever kind of temporary file it would have put in
// place, leaves the old file whole and nothing beside it, and says so.
TEST(SaveFileWhole, FailedRenameLeavesTheOldFileWholeAndNoTemporaryFile) {
    struct Case {
        const char* name;
        int linkWith, renameWith;
        const char* said;
    };
    const Case cases[] = {
        {"nameless file", 0, EXDEV, "could not save ../data/vs084_07.rpy: Invalid cross-device link\n"},
        {"named file", EPERM, EIO, "could not save ../data/vs084_07.rpy: Input/output error\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempRunTree tree;
        ASSERT_TRUE(saveFileWhole(Saved, version(1).data(), SavedSize));
        refuse::linkWith = c.linkWith;
        refuse::renameWith = c.renameWith;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(saveFileWhole(Saved, version(2).data(), SavedSize));
        const std::string said = testing::internal::GetCapturedStderr();
        refuse::reset();
        EXPECT_EQ(said, c.said);
        EXPECT_EQ(namesIn(tree), (std::vector<std::string>{"data", "data/vs084_07.rpy"}));
        EXPECT_TRUE(tree.readData("vs084_07.rpy") == version(1)) << "the old file was not left whole";
    }
}
