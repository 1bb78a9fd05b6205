// Every call of the file layer failed in turn, in every way a file is
// written: the old file stays whole (or, once the writing in place has
// begun, is made whole by the next run), the new one is whole when no
// failure was reported, and a file linked to the name is never touched.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos_error.h"
#include "platform/host_file.h"
#include "platform/replacing_file.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/test_support.h"

namespace vd {
namespace {

namespace fs = std::filesystem;
using test::FaultyFileSystem;
using test::FileCall;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

const std::vector<FileCall> kEveryCall = {
    FileCall::Open,  FileCall::Create,   FileCall::Read,  FileCall::Write,    FileCall::Flush,    FileCall::Size,
    FileCall::Stat,  FileCall::Rename,   FileCall::Link,  FileCall::Unlink,   FileCall::ReadLink, FileCall::Chown,
    FileCall::Chmod, FileCall::Truncate, FileCall::Blocking, FileCall::Wait,  FileCall::Seek,     FileCall::Attribute,
    FileCall::FsType, FileCall::List,    FileCall::Lock,  FileCall::Close};

const std::string kOld = "the old bulletin, longer than the new one: " + std::string(200, 'o');
const std::string kNew = "the new bulletin " + std::string(100, 'n');
const std::string kVictim = "a file linked to the name, which no writing may change\n";

// One way a file is written, arranged in dir: where the name is, where
// its text ends up, and a file that must stay as it is (if any).
struct Way {
    const char* name;
    std::function<void(const TempDir& dir)> arrange;
    const char* named;     // the name written, below dir
    const char* lands;     // where the text is read back
    bool hasOld = true;    // the name held kOld before
};

const std::vector<Way>& Ways() {
    static const std::vector<Way> ways = {
        {"replaced", [](const TempDir& dir) { WriteFile(dir / "LASTCALL.ASC", kOld); }, "LASTCALL.ASC", "LASTCALL.ASC"},
        {"in place (a second link of the owner's)",
         [](const TempDir& dir) {
             WriteFile(dir / "LASTCALL.ASC", kOld);
             fs::create_hard_link(dir / "LASTCALL.ASC", dir / "NODE2.ASC");
         },
         "LASTCALL.ASC", "NODE2.ASC"},
        {"in place, a killed run's copy to finish first",
         [](const TempDir& dir) {
             WriteFile(dir / "LASTCALL.ASC", kNew.substr(0, 10) + kOld.substr(10));
             fs::create_hard_link(dir / "LASTCALL.ASC", dir / "NODE2.ASC");
             WriteFile(dir / ".vdnew-LASTCALL.ASC", kOld);
         },
         "LASTCALL.ASC", "NODE2.ASC"},
        {"new", [](const TempDir&) {}, "LASTCALL.ASC", "LASTCALL.ASC", false},
        {"through the sysop's link",
         [](const TempDir& dir) {
             fs::create_directory(dir / "www");
             WriteFile(dir / "www/LASTCALL.ASC", kOld);
             fs::create_directory_symlink("www", dir / "web");
             fs::create_symlink("web/LASTCALL.ASC", dir / "LASTCALL.ASC");
         },
         "LASTCALL.ASC", "www/LASTCALL.ASC"},
    };
    return ways;
}

// Writes kNew to the name through fs; true when a failure was reported.
bool Replace(FileSystem& fs, const TempDir& dir, const Way& way) {
    try {
        ReplacingFile file(fs, DosPath{way.named, dir / way.named});
        file.Write(kNew);
        file.Commit(ReplacingFile::Durability::ContentsAndName);
        return false;
    } catch (const DosError&) {
        return true;
    }
}

TEST(FaultSweep, AFailedCallNeverLeavesAWrittenFileCutOrWrong) {
    PosixFileSystem posix;
    int injected = 0;
    for (const Way& way : Ways()) {
        for (FileCall call : kEveryCall) {
            // How many such calls a run that nothing disturbs makes.
            int calls = 0;
            {
                TempDir dir;
                way.arrange(dir);
                FaultyFileSystem counting(posix);
                ASSERT_FALSE(Replace(counting, dir, way)) << way.name;
                ASSERT_EQ(ReadFile(dir / way.lands), kNew) << way.name;
                calls = counting.Count(call);
            }
            for (int nth = 1; nth <= calls; ++nth) {
                SCOPED_TRACE(std::string(way.name) + ", call " + std::to_string(static_cast<int>(call)) + " number " +
                             std::to_string(nth));
                ++injected;
                TempDir dir;
                way.arrange(dir);
                FaultyFileSystem faulty(posix);
                faulty.Fail(call, "", nth, EIO);
                const bool failed = Replace(faulty, dir, way);
                // The next run, whatever it writes, begins by finishing a
                // writing that was cut short.
                RecoverInterruptedWrite(posix, DosPath{way.named, dir / way.named});
                const bool there = fs::exists(dir / way.lands);
                const std::string now = there ? ReadFile(dir / way.lands) : std::string();
                if (!failed) {
                    EXPECT_EQ(now, kNew);
                } else if (way.hasOld) {
                    EXPECT_TRUE(now == kOld || now == kNew) << now;
                } else {
                    EXPECT_TRUE(!there || now == kNew) << now;
                }
                for (const auto& entry : fs::directory_iterator(dir.path())) {
                    const std::string name = entry.path().filename().string();
                    EXPECT_FALSE(name.starts_with(".vdtmp-") || name.starts_with(".vdnew-")) << name;
                }
            }
        }
    }
    RecordProperty("FaultsInjected", std::to_string(injected));
    EXPECT_GT(injected, 100);
}

// A scratch file made new over a name that holds a file, or a hard link to
// someone else's file: whatever fails, the linked file stays as it was.
TEST(FaultSweep, AScratchFileIsMadeNewWhateverFails) {
    PosixFileSystem posix;
    for (bool linked : {false, true}) {
        auto arrange = [&](const TempDir& dir) {
            WriteFile(dir / "victim", kVictim);
            if (linked) fs::create_hard_link(dir / "victim", dir / "VARDO$$$.CFG");
            else WriteFile(dir / "VARDO$$$.CFG", kOld);
        };
        auto make = [&](FileSystem& fs, const TempDir& dir) {
            try {
                HostFile file = HostFile::CreateNew(fs, DosPath{"VARDO$$$.CFG", dir / "VARDO$$$.CFG"});
                file.Write(kNew);
                file.Flush();
                file.Close();
                return false;
            } catch (const DosError&) {
                return true;
            }
        };
        for (FileCall call : kEveryCall) {
            int calls = 0;
            {
                TempDir dir;
                arrange(dir);
                FaultyFileSystem counting(posix);
                ASSERT_FALSE(make(counting, dir));
                calls = counting.Count(call);
            }
            for (int nth = 1; nth <= calls; ++nth) {
                SCOPED_TRACE(std::string(linked ? "linked" : "a file") + ", call " + std::to_string(static_cast<int>(call)) +
                             " number " + std::to_string(nth));
                TempDir dir;
                arrange(dir);
                FaultyFileSystem faulty(posix);
                faulty.Fail(call, "", nth, EIO);
                const bool failed = make(faulty, dir);
                EXPECT_EQ(ReadFile(dir / "victim"), kVictim);
                if (!failed) {
                    EXPECT_EQ(ReadFile(dir / "VARDO$$$.CFG"), kNew);
                }
            }
        }
    }
}

// Renaming without replacing, on a file system without the flag for it
// (a link, then the old name removed): whatever fails, the text is under
// exactly one of the two names.
TEST(FaultSweep, ARenameWithoutReplacingNeverLosesOrDoublesTheFile) {
    PosixFileSystem posix;
    for (FileCall call : {FileCall::Link, FileCall::Unlink, FileCall::Stat}) {
        for (int nth = 1; nth <= 2; ++nth) {
            SCOPED_TRACE("call " + std::to_string(static_cast<int>(call)) + " number " + std::to_string(nth));
            TempDir dir;
            WriteFile(dir / "VARDO.CFG", kOld);
            FaultyFileSystem faulty(posix);
            faulty.Fail(FileCall::Rename, "", 1, EINVAL);  // no RENAME_NOREPLACE here
            faulty.Fail(call, "", nth, EIO);
            bool failed = false;
            try {
                RenameNoReplace(faulty, DosPath{"VARDO.CFG", dir / "VARDO.CFG"}, DosPath{"VARDOOLD.CFG", dir / "VARDOOLD.CFG"});
            } catch (const DosError&) {
                failed = true;
            }
            EXPECT_NE(fs::exists(dir / "VARDO.CFG"), fs::exists(dir / "VARDOOLD.CFG"));
            EXPECT_EQ(fs::exists(dir / "VARDO.CFG"), failed);
            EXPECT_EQ(ReadFile(dir / (failed ? "VARDO.CFG" : "VARDOOLD.CFG")), kOld);
        }
    }
}

// A named pipe whose reader has stopped reading: a failed wait for it is
// reported as a failed write; the pipe stays a pipe.
TEST(FaultSweep, AFailedWaitForAPipeIsAFailedWrite) {
    PosixFileSystem posix;
    for (FileCall call : {FileCall::Wait}) {
        TempDir dir;
        const fs::path pipe = dir / "LASTCALL.ASC";
        ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
        const int reader = open(pipe.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        ASSERT_GE(fcntl(reader, F_SETPIPE_SZ, 4096), 0);
        FaultyFileSystem faulty(posix);
        faulty.Fail(call, "", 1, EIO, true);
        try {
            ReplacingFile file(faulty, DosPath{"LASTCALL.ASC", pipe});
            file.Write(std::string(64 * 1024, 'x'));
            file.Commit(ReplacingFile::Durability::Contents);
            ADD_FAILURE() << "a pipe that takes nothing was written to the end";
        } catch (const DosError& error) {
            EXPECT_EQ(error.code(), kDiskWriteFailure);
            EXPECT_EQ(error.op(), FileOp::Write);
        }
        close(reader);
        EXPECT_TRUE(fs::is_fifo(pipe));
    }
}

}  // namespace
}  // namespace vd
