// The fault-injecting file system against the file layer: each injected
// failure surfaces as the DOS error a real one gives, only the call it was
// aimed at fails, and a writer that meets it leaves the old file whole.

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/dos_error.h"
#include "platform/host_file.h"
#include "platform/replacing_file.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/test_support.h"

namespace vd {
namespace {

using test::FaultyFileSystem;
using test::FileCall;
using test::Bytes;
using test::ReadFile;
using test::Snapshot;
using test::TempDir;
using test::WriteFile;

// The DOS name is the bare file name, while the host path leads into the test's own directory.
DosPath At(const TempDir& dir, const std::string& name) { return DosPath{name, dir / name}; }

// Runs f and returns the DosError it throws; fails the test when it throws none.
template <typename F>
DosError Thrown(F&& f) {
    try {
        f();
    } catch (const DosError& error) {
        return error;
    }
    // A function that returns a value cannot use the fatal FAIL(), so the failure is recorded and
    // a DosError with code 0 is handed back. The caller's comparison with a real error code then
    // fails as well.
    ADD_FAILURE() << "no DosError was thrown";
    return DosError(0, FileOp::Open, "", "", "");
}

TEST(FaultyFileSystem, OnlyTheNthMatchingCallFailsAndOthersReachTheDisk) {
    TempDir dir;
    PosixFileSystem posix;
    FaultyFileSystem faulty(posix);
    // Calls are counted per kind and name, so of A.TXT's writes "1", "2" and "3" the second fails,
    // whatever B.TXT does in between.
    faulty.Fail(FileCall::Write, "A.TXT", 2, ENOSPC);
    HostFile a = HostFile::CreateNew(faulty, At(dir, "A.TXT"));
    HostFile b = HostFile::CreateNew(faulty, At(dir, "B.TXT"));
    a.Write("1");
    b.Write("x");
    b.Write("y");  // another file's second write is not the one aimed at
    DosError full = Thrown([&] { a.Write("2"); });
    EXPECT_EQ(full.code(), kDiskWriteFailure);
    // The handle stays usable after a failed write, and the refused "2" leaves no trace: the file
    // ends as "13".
    a.Write("3");  // only the second
    a.Close();
    b.Close();
    EXPECT_EQ(ReadFile(dir / "A.TXT"), "13");
    EXPECT_EQ(ReadFile(dir / "B.TXT"), "xy");
    // A failed call is counted too, which makes three for A.TXT. Without a name the count covers
    // all files: three and B.TXT's two.
    EXPECT_EQ(faulty.Count(FileCall::Write, "A.TXT"), 3);
    EXPECT_EQ(faulty.Count(FileCall::Write), 5);
    EXPECT_EQ(faulty.Count(FileCall::Create, "B.TXT"), 1);
}

TEST(FaultyFileSystem, AndLaterFailsEveryCallFromTheNth) {
    TempDir dir;
    PosixFileSystem posix;
    FaultyFileSystem faulty(posix);
    // An empty name matches every file, and the final true keeps the fault in force from the
    // second write on instead of spending it once.
    faulty.Fail(FileCall::Write, "", 2, EIO, true);
    HostFile a = HostFile::CreateNew(faulty, At(dir, "A.TXT"));
    a.Write("1");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Thrown([&] { a.Write("2"); }).code(), kDiskWriteFailure);
    a.Close();
    EXPECT_EQ(ReadFile(dir / "A.TXT"), "1");
}

TEST(FaultyFileSystem, RefusedOpensGiveTheirDosErrors) {
    struct Case {
        FileCall call;
        int err;
        int code;
    };
    const std::vector<Case> cases = {
        {FileCall::Open, EACCES, kAccessDenied},   {FileCall::Open, EMFILE, kTooManyOpenFiles},
        {FileCall::Open, ENFILE, kTooManyOpenFiles}, {FileCall::Create, EACCES, kAccessDenied},
        {FileCall::Create, EMFILE, kTooManyOpenFiles}, {FileCall::Create, ENOSPC, kDiskWriteFailure},
    };
    TempDir dir;
    WriteFile(dir / "HERE.BBS", "old");
    PosixFileSystem posix;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.call == FileCall::Open ? "open" : "create") + " errno " + std::to_string(c.err));
        // A new wrapper for each case starts the counts at zero, so "the first call" means the
        // first one of this case.
        FaultyFileSystem faulty(posix);
        // A file opened is there; one created is new.
        const char* name = c.call == FileCall::Open ? "HERE.BBS" : "NEW.BBS";
        faulty.Fail(c.call, name, 1, c.err);
        DosError error = Thrown([&] {
            if (c.call == FileCall::Open) HostFile::OpenForReading(faulty, At(dir, name));
            else HostFile::CreateNew(faulty, At(dir, name));
        });
        EXPECT_EQ(error.code(), c.code);
        EXPECT_EQ(ReadFile(dir / "HERE.BBS"), "old");
        // Holds for both kinds of case: a refused create leaves no empty file behind, and the open
        // cases never name NEW.BBS.
        EXPECT_FALSE(std::filesystem::exists(dir / "NEW.BBS"));
        // The fault was spent: the next open works.
        HostFile::OpenForReading(faulty, At(dir, "HERE.BBS")).Close();
    }
}

TEST(FaultyFileSystem, AFailedCloseStillClosesTheDescriptor) {
    TempDir dir;
    PosixFileSystem posix;
    FaultyFileSystem faulty(posix);
    faulty.Fail(FileCall::Close, "A.TXT", 1, EIO);
    HostFile a = HostFile::CreateNew(faulty, At(dir, "A.TXT"));
    // The number is taken before Close so that the descriptor itself can be examined afterwards.
    // Nothing may open a file between the Close and the fcntl, because the system could hand out
    // the same number again.
    const int fd = a.fd();
    DosError error = Thrown([&] { a.Close(); });
    EXPECT_EQ(error.code(), kDiskWriteFailure);
    // F_GETFD on a closed descriptor fails with EBADF, which proves that the injected EIO was
    // reported without leaking the descriptor.
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);
}

TEST(FaultyFileSystem, AFileShrinksBetweenTwoReads) {
    TempDir dir;
    WriteFile(dir / "LOG.BBS", Bytes(100, 'a'));
    PosixFileSystem posix;
    FaultyFileSystem faulty(posix);
    // After the first read the file is cut to 10 bytes. That read has already moved the position
    // to 40, so the next one starts beyond the end and returns 0, as at an ordinary end of file,
    // rather than an error.
    faulty.ShrinkAfterRead("LOG.BBS", 1, 10);
    HostFile log = HostFile::OpenForReading(faulty, At(dir, "LOG.BBS"));
    EXPECT_EQ(log.Size(), 100);
    char buffer[40];
    EXPECT_EQ(log.ReadSome(buffer, sizeof buffer), sizeof buffer);
    // Size follows the file as it is now; a value remembered from the first call would still be
    // 100.
    EXPECT_EQ(log.Size(), 10);
    EXPECT_EQ(log.ReadSome(buffer, sizeof buffer), 0U);
    EXPECT_EQ(ReadFile(dir / "LOG.BBS"), Bytes(10, 'a'));
}

// Every step of replacing a file, failed in turn: the old version stays
// whole and no temporary is left behind.
TEST(FaultyFileSystem, AReplacementThatFailsAtAnyStepLeavesTheOldFileAndNoTemporary) {
    struct Case {
        const char* step;
        FileCall call;
        int err;
        FileOp op;
        int code;
    };
    const std::vector<Case> cases = {
        {"create", FileCall::Create, EMFILE, FileOp::Create, kTooManyOpenFiles},
        {"write", FileCall::Write, ENOSPC, FileOp::Write, kDiskWriteFailure},
        {"flush", FileCall::Flush, EIO, FileOp::Flush, kDiskWriteFailure},
        {"rename", FileCall::Rename, EXDEV, FileOp::Rename, kAccessDenied},
    };
    PosixFileSystem posix;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        TempDir dir;
        WriteFile(dir / "LASTCALL.ASC", "old bulletin");
        FaultyFileSystem faulty(posix);
        faulty.Fail(c.call, "LASTCALL.ASC", 1, c.err);
        // The whole life of the ReplacingFile lies inside the lambda, so it does not matter which
        // of its calls throws. Unwinding also destroys the object before the directory is
        // examined, which gives it the chance to remove its temporary.
        DosError error = Thrown([&] {
            ReplacingFile file(faulty, At(dir, "LASTCALL.ASC"));
            file.Write("new bulletin");
            file.Commit(ReplacingFile::Durability::ContentsAndName);
        });
        EXPECT_EQ(error.code(), c.code);
        EXPECT_EQ(error.op(), c.op);
        // Comparing the whole directory, not just the one file, catches a leftover temporary under
        // any name.
        EXPECT_EQ(Snapshot(dir.path()), (test::DirSnapshot{{"LASTCALL.ASC", "old bulletin"}}));
    }
}

}  // namespace
}  // namespace vd
