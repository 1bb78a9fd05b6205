/*
 * Checks that AddToEchotoss adds a tag to a file of area tags exactly when no line names it yet,
 * and reports whether it did. The first test compares the return value and the file's exact bytes
 * for a table of starting contents; the second lets several processes append to one file and looks
 * for lost or broken lines.
 */
#include "interbbs/echotoss.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/support/test_support.h"

namespace vd {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// One starting file, with the expected return value in added and the expected bytes in after.
struct Case {
    const char* name;
    std::optional<std::string> before;  // nothing: no file
    bool added;
    std::string after;
};

// A tag counts as present only as a whole line, ignoring letter case and blanks around it, so
// FSX_DATA doesn't stand for FSX_DAT. An added line follows the line ends already in the file, and
// a last line without an end gets one first, or the two tags would run together.
TEST(AddToEchotoss, NamesTheTagOnceOnALineOfItsOwn) {
    const Case cases[] = {
        {"no file", std::nullopt, true, "FSX_DAT\n"},
        {"an empty file", "", true, "FSX_DAT\n"},
        {"another tag", "FSX_GEN\n", true, "FSX_GEN\nFSX_DAT\n"},
        {"another tag without a line end", "FSX_GEN", true, "FSX_GEN\nFSX_DAT\n"},
        {"CR LF lines", "FSX_GEN\r\n", true, "FSX_GEN\r\nFSX_DAT\r\n"},
        {"the tag already", "FSX_GEN\nFSX_DAT\n", false, "FSX_GEN\nFSX_DAT\n"},
        {"the tag in other letters", "fsx_dat\r\n", false, "fsx_dat\r\n"},
        {"the tag with blanks around it", "  FSX_DAT \n", false, "  FSX_DAT \n"},
        {"the tag as part of another", "FSX_DATA\n", true, "FSX_DATA\nFSX_DAT\n"},
    };
    PosixFileSystem posix;
    for (const Case& c : cases) {
        TempDir dir;
        const auto file = dir / "echotoss.log";
        // Without a before text the file stays absent, so the call has to create it.
        if (c.before) WriteFile(file, *c.before);
        EXPECT_EQ(AddToEchotoss(posix, DosPath{file.string(), file}, "FSX_DAT"), c.added) << c.name;
        EXPECT_EQ(ReadFile(file), c.after) << c.name;
    }
}

// Programs appending at the same time keep each other's lines whole.
TEST(AddToEchotoss, KeepsTheLinesOfOthersAppendingAtTheSameTime) {
    TempDir dir;
    const auto file = dir / "echotoss.log";
    constexpr int kWriters = 8;
    std::vector<pid_t> children;
    for (int k = 0; k < kWriters; ++k) {
        const pid_t child = fork();
        if (child == 0) {
            PosixFileSystem posix;
            for (int round = 0; round < 20; ++round)
                (void)AddToEchotoss(posix, DosPath{file.string(), file}, "AREA_" + std::to_string(k) + "_" + std::to_string(round));
            // Ends the child on the spot. Otherwise it would go on with the loop and fork writers
            // of its own, then run the rest of the test and the destructor of dir, which the
            // parent still uses.
            _exit(0);
        }
        children.push_back(child);
    }
    // All writers must be done before the file is read, or lines still to come would look lost.
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::string contents = ReadFile(file);
    for (int k = 0; k < kWriters; ++k)
        for (int round = 0; round < 20; ++round) {
            // The line end is part of the search, so AREA_1_1 isn't found inside AREA_1_10.
            const std::string line = "AREA_" + std::to_string(k) + "_" + std::to_string(round) + "\n";
            EXPECT_NE(contents.find(line), std::string::npos) << line;
        }
    // 8 writers with 20 different tags each make 160 lines. More would mean a doubled tag or a
    // stray blank line.
    EXPECT_EQ(std::count(contents.begin(), contents.end(), '\n'), kWriters * 20);
}

}  // namespace
}  // namespace vd
