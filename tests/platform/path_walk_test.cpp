// The walk along a path: the kernel's walk without links where it can
// (openat2), the walk a component at a time for everything else, and the
// directories a run holds for the paths that share them. Whichever way a
// place is found, it is the same place, or the same error.
#include "platform/path_walk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos_error.h"
#include "platform/file_system.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/test_support.h"

namespace vd {
namespace {

namespace fs = std::filesystem;
using test::FaultyFileSystem;
using test::FileCall;
using test::TempDir;
using test::WriteFile;

// What a walk found, or the error it stopped with.
struct Found {
    bool failed = false;
    bool exists = false;
    std::string name;
    fs::path shown, where;
    ino_t inode = 0;
    bool kernelLink = false;
    int code = 0;
    std::string errorPath, reason;
};

Found Of(const Place& place) {
    Found found;
    found.exists = place.exists();
    found.name = place.name();
    found.shown = place.shown();
    found.where = place.where();
    found.inode = place.exists() ? place.status().st_ino : 0;
    found.kernelLink = place.throughKernelLink();
    return found;
}

Found Of(const DosError& error) {
    Found found;
    found.failed = true;
    found.code = error.code();
    found.errorPath = error.hostPath();
    found.reason = error.reason();
    return found;
}

template <typename Find>
Found Walk(Find&& find) {
    try {
        return Of(find());
    } catch (const DosError& error) {
        return Of(error);
    }
}

void ExpectSame(const Found& a, const Found& b) {
    EXPECT_EQ(a.failed, b.failed);
    EXPECT_EQ(a.exists, b.exists);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.shown, b.shown);
    EXPECT_EQ(a.where, b.where);
    EXPECT_EQ(a.inode, b.inode);
    EXPECT_EQ(a.kernelLink, b.kernelLink);
    EXPECT_EQ(a.code, b.code);
    EXPECT_EQ(a.errorPath, b.errorPath);
    EXPECT_EQ(a.reason, b.reason);
}

// A board's tree: directories, a file in the place of a directory, a
// directory whose name differs in letter case, the test's own links in the
// middle of the way and at its end (links of the user running are
// followed).
struct Tree {
    TempDir dir;
    Tree() {
        fs::create_directories(dir / "ezy/txt");
        fs::create_directories(dir / "ezy/Users");
        WriteFile(dir / "ezy/txt/LASTCALL.ASC", "bulletin");
        WriteFile(dir / "ezy/Users/USERS.BBS", "users");
        WriteFile(dir / "ezy/notadir", "a file");
        fs::create_directory_symlink("ezy", dir / "linked");
        fs::create_symlink("txt/LASTCALL.ASC", dir / "ezy/last");
    }
    DosPath At(const std::string& relative) const {
        const std::string host = (dir / relative).string();
        return DosPath{host, host};
    }
};

TEST(PathWalk, TheKernelsWalkFindsWhatTheWalkOfEachComponentFinds) {
    Tree tree;
    const std::vector<std::string> paths = {
        "ezy/txt/LASTCALL.ASC",      // every directory as spelled: one call of the kernel's
        "ezy/txt/NEW.ASC",           // a file not there yet
        "ezy/users/USERS.BBS",       // a directory in another letter case
        "ezy/txt/lastcall.asc",      // the file in another letter case
        "linked/txt/LASTCALL.ASC",   // a link on the way
        "ezy/last",                  // a link at the end
        "ezy/../ezy/txt/LASTCALL.ASC",
        "ezy/gone/LASTCALL.ASC",     // a directory that is not there
        "ezy/notadir/LASTCALL.ASC",  // a file where a directory should be
        "ezy/txt",                   // a directory itself
    };
    PosixFileSystem posix;
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        // The walk a component at a time: a kernel without openat2.
        FaultyFileSystem noOpenat2(posix);
        noOpenat2.Fail(FileCall::Resolve, "", 1, ENOSYS, true);
        const Found stepByStep = Walk([&] { return Place::Find(noOpenat2, tree.At(path), FileOp::Open); });
        const Found kernel = Walk([&] { return Place::Find(posix, tree.At(path), FileOp::Open); });
        ExpectSame(stepByStep, kernel);
        // And from the directories a run holds, the first time and again.
        DirectoryHandles handles(posix);
        for (int time = 1; time <= 2; ++time) {
            SCOPED_TRACE(time);
            ExpectSame(stepByStep, Walk([&] { return Place::Find(handles, tree.At(path), FileOp::Open); }));
        }
    }
    // The kernel's own links: /dev/stdout leads through /proc/self/fd.
    FaultyFileSystem noOpenat2(posix);
    noOpenat2.Fail(FileCall::Resolve, "", 1, ENOSYS, true);
    const DosPath stdout{"/dev/stdout", "/dev/stdout"};
    const Found kernelLink = Walk([&] { return Place::Find(posix, stdout, FileOp::Create); });
    ExpectSame(Walk([&] { return Place::Find(noOpenat2, stdout, FileOp::Create); }), kernelLink);
    EXPECT_TRUE(kernelLink.kernelLink);
}

// Where the kernel can walk every directory (all there as spelled, none a
// link), the way costs one call; anything else falls back to the walk of
// each component, which then does all of it.
TEST(PathWalk, FallsBackToTheWalkOfEachComponentWhereTheKernelCannot) {
    Tree tree;
    struct Row {
        const char* path;
        bool walked;  // each directory opened in turn, from the root
    };
    const std::vector<Row> rows = {
        {"ezy/txt/LASTCALL.ASC", false},
        {"ezy/users/USERS.BBS", true},      // the kernel finds no "users"; the walk finds "Users"
        {"linked/txt/LASTCALL.ASC", true},  // the kernel meets the link and gives up
    };
    PosixFileSystem posix;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        FaultyFileSystem counting(posix);
        const Place place = Place::Find(counting, tree.At(row.path), FileOp::Open);
        EXPECT_TRUE(place.exists());
        EXPECT_EQ(counting.Count(FileCall::Resolve), 1);
        // The walk opens the root, the directories above the test's and
        // those below it; the kernel's walk, none.
        if (row.walked) {
            EXPECT_GE(counting.Count(FileCall::Open), 4);
        } else {
            EXPECT_EQ(counting.Count(FileCall::Open), 0);
        }
    }
    // A kernel without openat2: the walk of each component, every time.
    FaultyFileSystem noOpenat2(posix);
    noOpenat2.Fail(FileCall::Resolve, "", 1, ENOSYS, true);
    const Place place = Place::Find(noOpenat2, tree.At("ezy/txt/LASTCALL.ASC"), FileOp::Open);
    EXPECT_TRUE(place.exists());
    EXPECT_GE(noOpenat2.Count(FileCall::Open), 4);
}

// A walk that someone watches (the run deciding whose rights to take) is
// told of every component, never of the kernel's one call.
TEST(PathWalk, AWatchedWalkSeesEveryComponent) {
    Tree tree;
    struct Steps final : WayWatcher {
        std::vector<std::string> names;
        void Restart() override { names.clear(); }
        void Step(int, const fs::path&, const std::string& name, const struct stat*) override { names.push_back(name); }
    } steps;
    PosixFileSystem posix;
    FaultyFileSystem counting(posix);
    const Place place = Place::Find(counting, tree.At("ezy/txt/LASTCALL.ASC"), FileOp::Open, FinalLink::Follow, &steps);
    EXPECT_TRUE(place.exists());
    EXPECT_EQ(counting.Count(FileCall::Resolve), 0);
    ASSERT_GE(steps.names.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(steps.names.end() - 3, steps.names.end()),
              (std::vector<std::string>{"ezy", "txt", "LASTCALL.ASC"}));
}

// The paths of a run that share directories walk each once: a second file
// in a directory held costs no walk at all, a file below it one step from
// there. A directory held is the one first walked to, whatever is renamed
// there afterwards.
TEST(DirectoryHandles, PathsThatShareDirectoriesWalkEachOnce) {
    Tree tree;
    fs::create_directories(tree.dir / "ezy/txt/old");
    WriteFile(tree.dir / "ezy/txt/LASTCALL.ANS", "ansi");
    WriteFile(tree.dir / "ezy/txt/old/LASTCALL.AVT", "avatar");
    PosixFileSystem posix;
    FaultyFileSystem counting(posix);
    DirectoryHandles handles(counting);
    const Place first = Place::Find(handles, tree.At("ezy/txt/LASTCALL.ASC"), FileOp::Open);
    EXPECT_EQ(counting.Count(FileCall::Resolve), 1);
    const Place second = Place::Find(handles, tree.At("ezy/txt/LASTCALL.ANS"), FileOp::Open);
    EXPECT_EQ(counting.Count(FileCall::Resolve), 1) << "the directory is held";
    EXPECT_EQ(first.dirFd(), second.dirFd());
    EXPECT_TRUE(second.exists());
    const Place below = Place::Find(handles, tree.At("ezy/txt/old/LASTCALL.AVT"), FileOp::Open);
    EXPECT_EQ(counting.Count(FileCall::Resolve), 2) << "one step from the held directory";
    EXPECT_TRUE(below.exists());
    EXPECT_EQ(counting.Count(FileCall::Open), 0);
    EXPECT_EQ(below.shown(), tree.dir / "ezy/txt/old/LASTCALL.AVT");

    // The held directory renamed away and another put in its place: the
    // run goes on in the one it walked to.
    fs::rename(tree.dir / "ezy/txt", tree.dir / "ezy/moved");
    fs::create_directory(tree.dir / "ezy/txt");
    const Place again = Place::Find(handles, tree.At("ezy/txt/LASTCALL.ASC"), FileOp::Open);
    EXPECT_TRUE(again.exists());
    EXPECT_EQ(again.status().st_ino, first.status().st_ino);
    // A walk without the run's handles finds the new directory, empty.
    EXPECT_FALSE(Place::Find(posix, tree.At("ezy/txt/LASTCALL.ASC"), FileOp::Open).exists());
}

}  // namespace
}  // namespace vd
