// Resolving the configuration's DOS names on the host, with the drive map
// injected, in a directory tree of the test's own.

#include "platform/host_path.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/dos_error.h"
#include "platform/file_system.h"
#include "platform/path_walk.h"
#include "tests/support/test_support.h"

namespace vd {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::WriteFile;

// Stands in for the environment. The map is captured by value, so the lookup stays valid after the
// argument is gone. A missing variable gives nullopt, which is different from one that is set to
// an empty string.
EnvLookup Drives(std::map<std::string, std::string> variables) {
    return [variables](const std::string& name) -> std::optional<std::string> {
        auto it = variables.find(name);
        if (it == variables.end()) return std::nullopt;
        return it->second;
    };
}

// The host path a DOS name leads to, as the walk along it shows it (with
// the letter case found), or as the error of a way that breaks off names it.
fs::path Shown(const std::string& dosName, const EnvLookup& env) {
    PosixFileSystem posix;
    try {
        // Two steps: ResolveDosName turns the DOS name into a host path, and Place::Find then
        // looks along that path on the disk.
        return Place::Find(posix, ResolveDosName(dosName, FileOp::Open, env), FileOp::Open).shown();
    } catch (const DosError& error) {
        return error.hostPath();
    }
}

struct ResolveRow {
    const char* name;
    std::string dosName;
    // Written in UTF-8, while dosName holds code page 437 bytes.
    std::string host;  // below the directory of drive C:
};

TEST(ResolveDosName, DrivesSeparatorsAndLetterCase) {
    TempDir c;
    fs::create_directories(c / "EZY" / "TXT");
    WriteFile(c / "EZY" / "TODAY.BBS", "");
    // Three entries that differ only in case: an exact spelling finds its
    // own; any other finds the smallest name, whatever the directory's order.
    WriteFile(c / "EZY" / "Users.bbs", "");
    // Smallest means byte order, where capitals come before small letters: USERS.BBS, then
    // Users.bbs, then users.BBS. So uSeRs.BbS, which matches none exactly, finds USERS.BBS. The
    // three can exist side by side only on a file system that tells case apart.
    WriteFile(c / "EZY" / "USERS.BBS", "");
    WriteFile(c / "EZY" / "users.BBS", "");
    // The variable's name ends in the capital letter even when the DOS name begins with "c:".
    const EnvLookup env = Drives({{"VARDO_DRIVE_C", c.path().string()}});

    const std::vector<ResolveRow> rows = {
        {"backslashes", "C:\\EZY\\TODAY.BBS", "EZY/TODAY.BBS"},
        {"slashes", "C:/EZY/TODAY.BBS", "EZY/TODAY.BBS"},
        {"both separators", "C:\\EZY/TXT", "EZY/TXT"},
        {"doubled separators", "C:\\\\EZY\\\\TODAY.BBS", "EZY/TODAY.BBS"},
        {"a dot component", "C:\\.\\EZY\\TODAY.BBS", "EZY/TODAY.BBS"},
        {"lower-case drive and names", "c:\\ezy\\today.bbs", "EZY/TODAY.BBS"},
        {"mixed case", "C:\\Ezy\\Txt", "EZY/TXT"},
        {"exact spelling among three", "C:\\EZY\\users.BBS", "EZY/users.BBS"},
        {"exact spelling among three, another", "C:\\EZY\\Users.bbs", "EZY/Users.bbs"},
        {"other spelling takes the smallest", "C:\\EZY\\uSeRs.BbS", "EZY/USERS.BBS"},
        {"a missing file keeps its spelling", "C:\\EZY\\Yester.bbs", "EZY/Yester.bbs"},
        {"a missing directory on the way", "C:\\Nope\\today.bbs", "Nope/today.bbs"},
        {"nothing below a missing directory is matched", "C:\\ezy\\gone\\txt\\today.bbs",
         "EZY/gone/txt/today.bbs"},
        {"a PC character becomes UTF-8", "C:\\EZY\\M\x81LLER.TXT", "EZY/M\xC3\xBCLLER.TXT"},
    };
    for (const ResolveRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The DOS name comes back exactly as configured, with its case and doubled separators, so
        // that messages can show what the sysop wrote.
        EXPECT_EQ(ResolveDosName(row.dosName, FileOp::Open, env).dosName, row.dosName);
        // Matching goes component by component and stops at the first one missing: in
        // C:\ezy\gone\txt\today.bbs, ezy becomes EZY, but txt keeps its spelling although EZY has
        // a TXT.
        EXPECT_EQ(Shown(row.dosName, env), c.path() / row.host);
    }
}

// Both directories hold the same name in opposite case, so the spelling found also shows that the
// right directory was searched.
TEST(ResolveDosName, EachDriveHasItsOwnDirectory) {
    TempDir c, d;
    WriteFile(c / "A.TXT", "");
    WriteFile(d / "a.txt", "");
    const EnvLookup env = Drives({{"VARDO_DRIVE_C", c.path().string()}, {"VARDO_DRIVE_D", d.path().string()}});
    EXPECT_EQ(Shown("C:\\a.txt", env), c.path() / "A.TXT");
    EXPECT_EQ(Shown("D:\\A.TXT", env), d.path() / "a.txt");
    EXPECT_EQ(Shown("d:/A.TXT", env), d.path() / "a.txt");
}

// An empty variable counts as no mapping. The code is "path not found" for each operation, while
// the operation itself is carried along in the error for the report.
TEST(ResolveDosName, AnUnmappedDriveIsAMissingPathForTheOperation) {
    TempDir c;
    struct Row {
        const char* name;
        std::map<std::string, std::string> env;
        std::string dosName;
        FileOp op;
        const char* variable;
    };
    const std::vector<Row> rows = {
        {"no variable", {}, "C:\\EZY\\TODAY.BBS", FileOp::Open, "VARDO_DRIVE_C"},
        {"another drive mapped", {{"VARDO_DRIVE_C", c.path().string()}}, "E:\\TXT\\LASTCALL.ASC", FileOp::Create,
         "VARDO_DRIVE_E"},
        {"an empty variable", {{"VARDO_DRIVE_C", ""}}, "c:\\x", FileOp::Rename, "VARDO_DRIVE_C"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The Try form answers the same condition with an empty optional instead of an exception.
        EXPECT_FALSE(TryResolveDosName(row.dosName, Drives(row.env)));
        try {
            ResolveDosName(row.dosName, row.op, Drives(row.env));
            ADD_FAILURE() << "resolved";
        } catch (const DosError& error) {
            EXPECT_EQ(error.code(), kPathNotFound);
            EXPECT_EQ(error.op(), row.op);
            EXPECT_EQ(error.dosName(), row.dosName);
            // Without a mapping there is no host path to name, so it stays empty.
            EXPECT_EQ(error.hostPath(), "");
            // The reason must name the variable to set, in capitals even for c:\x.
            EXPECT_NE(error.reason().find(row.variable), std::string::npos) << error.reason();
        }
    }
}

// Where a name resolves, the Try form gives the same path.
TEST(ResolveDosName, TheTryFormResolvesAsTheOther) {
    // No directory is created here: the paths are compared as resolved, without the walk that
    // looks for the letter case.
    const EnvLookup env = Drives({{"VARDO_DRIVE_C", "/srv/bbs"}});
    // Covers a drive with and without a separator after the colon, a host path without a drive,
    // and a relative name.
    for (const char* dosName : {"C:\\EZY\\TODAY.BBS", "c:EZY", "/var/bbs/TODAY.BBS", "TXT\\LASTCALL.ASC"}) {
        SCOPED_TRACE(dosName);
        const std::optional<DosPath> tried = TryResolveDosName(dosName, env);
        // Fatal, because the lines below dereference the optional.
        ASSERT_TRUE(tried);
        const DosPath resolved = ResolveDosName(dosName, FileOp::Open, env);
        EXPECT_EQ(tried->dosName, resolved.dosName);
        EXPECT_EQ(tried->host, resolved.host);
    }
    // Agreement alone would also hold if both forms were wrong in the same way, so one result is
    // pinned to its value.
    EXPECT_EQ(TryResolveDosName("C:\\EZY\\TODAY.BBS", env)->host, fs::path("/srv/bbs/EZY/TODAY.BBS"));
}

}  // namespace
}  // namespace vd
