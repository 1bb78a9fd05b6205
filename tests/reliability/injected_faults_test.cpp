// vardo and vdconv meeting failures of the file system, in process, with a
// file system that fails one chosen call: the cases a real run can only
// show with a small mounted disk, an exhausted process or another user's
// rights (the end-to-end tests beside this one keep a few of them on real
// files). Each failure stops the run with the DOS error a real one gives,
// naming the file, and leaves the files as the step before left them.

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/config_record.h"
#include "converter/converter.h"
#include "generator/console.h"
#include "generator/generator.h"
#include "platform/dos_error.h"
#include "tests/reliability/reliability_support.h"
#include "tests/support/bbs_fixture.h"
#include "tests/support/faulty_file_system.h"

namespace vd::test {
namespace {

namespace fs = std::filesystem;

// What a run did: its exit code, or the file error that stopped it.
struct Outcome {
    int exitCode = -1;
    std::optional<DosError> error;
};

constexpr std::array<const char*, 3> kKinds = {"ASC", "ANS", "AVT"};
constexpr std::array<size_t, 3> kPathAt = {ConfigRecord::kAsciiPathAt, ConfigRecord::kAnsiPathAt, ConfigRecord::kAvatarPathAt};

std::string Bulletin(const char* kind) { return std::string("LASTCALL.") + kind; }
std::string Old(const char* kind) { return std::string("bulletin of the earlier run, ") + kind; }

// A BBS whose three bulletins go to directories of their own, each holding
// the bulletin of an earlier run.
class BulletinBbs {
public:
    BulletinBbs() : bbs_(GeneratedDescription(30, 30, 60)) {
        for (size_t i = 0; i < kKinds.size(); ++i) {
            SetConfigPath(bbs_ / "VARDO.CFG", kPathAt[i], std::string("out_") + kKinds[i]);
            fs::create_directories(Dir(kKinds[i]));
            WriteFile(Dir(kKinds[i]) / Bulletin(kKinds[i]), Old(kKinds[i]));
        }
    }
    fs::path Dir(const char* kind) const { return bbs_ / (std::string("out_") + kind); }
    std::string Read(const char* kind) const { return ReadFile(Dir(kind) / Bulletin(kind)); }

    Outcome RunVardo(FileSystem& fs) const {
        InDirectory here(bbs_.root());
        std::ostringstream out, err;
        Console console(out, err, false, false);
        Generator generator(console, fs);
        Outcome outcome;
        try {
            outcome.exitCode = generator.Run({});
        } catch (const DosError& error) {
            outcome.error = error;
        }
        return outcome;
    }

private:
    BbsFixture bbs_;
};

// The bulletins of a run that nothing disturbs.
std::map<std::string, std::string> CompleteBulletins() {
    BulletinBbs bbs;
    PosixFileSystem posix;
    Outcome run = bbs.RunVardo(posix);
    EXPECT_EQ(run.exitCode, 0);
    std::map<std::string, std::string> out;
    for (const char* kind : kKinds) out[kind] = bbs.Read(kind);
    return out;
}

struct VardoFault {
    const char* what;
    FileCall call;
    const char* file;  // the file the fault is aimed at
    int nth;
    bool andLater;     // every call from the nth on
    int err;
    int code;          // the DOS error the run stops with
    FileOp op;
    size_t newBulletins;  // how many bulletins (in the order ASC, ANS, AVT) were written before
};

TEST(InjectedFaults, VardoStopsWithTheFilesNamedAndEarlierBulletinsWhole) {
    const std::vector<VardoFault> faults = {
        {"the disk full for the first bulletin", FileCall::Write, "LASTCALL.ASC", 1, false, ENOSPC, kDiskWriteFailure, FileOp::Write, 0},
        {"the disk full for the last bulletin", FileCall::Write, "LASTCALL.AVT", 1, false, ENOSPC, kDiskWriteFailure, FileOp::Write, 2},
        {"a quota met by the second bulletin", FileCall::Write, "LASTCALL.ANS", 1, false, EDQUOT, kDiskWriteFailure, FileOp::Write, 1},
        {"an input/output error flushing a bulletin", FileCall::Flush, "LASTCALL.ANS", 1, false, EIO, kDiskWriteFailure, FileOp::Flush, 1},
        {"a bulletin that cannot be renamed into place", FileCall::Rename, "LASTCALL.AVT", 1, false, EXDEV, kAccessDenied, FileOp::Rename, 2},
        {"no descriptor left for a bulletin", FileCall::Create, "LASTCALL.ANS", 1, false, EMFILE, kTooManyOpenFiles, FileOp::Create, 1},
        // The first look at today's log only asks its size, and a failure
        // there is left to the open that reads it: so every open fails.
        {"no descriptor left for today's log", FileCall::Open, "TODAY.BBS", 1, true, EMFILE, kTooManyOpenFiles, FileOp::Open, 0},
        {"the system's file table full", FileCall::Open, "USERS.BBS", 1, false, ENFILE, kTooManyOpenFiles, FileOp::Open, 0},
        {"the user base refused", FileCall::Open, "USERSEXT.BBS", 1, false, EACCES, kAccessDenied, FileOp::Open, 0},
        // (A configuration that cannot be opened counts as missing: exit 255.)
        {"a read error in the configuration", FileCall::Read, "VARDO.CFG", 1, false, EIO, kReadPastEnd, FileOp::Read, 0},
        {"a read error in the system record", FileCall::Read, "SYSINFO.BBS", 1, false, EIO, kReadPastEnd, FileOp::Read, 0},
    };
    const auto complete = CompleteBulletins();
    PosixFileSystem posix;
    for (const VardoFault& f : faults) {
        SCOPED_TRACE(f.what);
        BulletinBbs bbs;
        FaultyFileSystem faulty(posix);
        faulty.Fail(f.call, f.file, f.nth, f.err, f.andLater);
        Outcome run = bbs.RunVardo(faulty);
        ASSERT_TRUE(run.error.has_value()) << "the run ended with " << run.exitCode;
        EXPECT_EQ(run.error->code(), f.code);
        EXPECT_EQ(run.error->op(), f.op);
        EXPECT_NE(run.error->dosName().find(f.file), std::string::npos) << run.error->dosName();
        for (size_t i = 0; i < kKinds.size(); ++i) {
            SCOPED_TRACE(kKinds[i]);
            EXPECT_EQ(bbs.Read(kKinds[i]), i < f.newBulletins ? complete.at(kKinds[i]) : Old(kKinds[i]));
            EXPECT_TRUE(Temporaries(bbs.Dir(kKinds[i])).empty());
        }
    }
}

// After a new call every bulletin is written first, its writing to the
// disk started, and only then is each flushed and renamed in turn: each
// file's data is on the disk before its name shows it, and the three reach
// the disk together.
TEST(InjectedFaults, EveryBulletinIsWrittenBeforeAnyIsFlushedAndEachFlushedBeforeItsRename) {
    BulletinBbs bbs;
    PosixFileSystem posix;
    FaultyFileSystem watched(posix);
    ASSERT_EQ(bbs.RunVardo(watched).exitCode, 0);
    const auto calls = watched.Calls();
    // Where each kind of call on a bulletin's temporary (or the bulletin) happens.
    auto at = [&](FileCall call, const char* kind, bool last = false) {
        std::optional<size_t> found;
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i].first == call && calls[i].second.find(Bulletin(kind)) != std::string::npos) {
                found = i;
                if (!last) break;
            }
        return found;
    };
    for (const char* kind : kKinds) {
        SCOPED_TRACE(kind);
        for (FileCall call : {FileCall::Write, FileCall::Writeback, FileCall::Flush, FileCall::Rename})
            ASSERT_TRUE(at(call, kind).has_value()) << static_cast<int>(call);
        EXPECT_LT(*at(FileCall::Write, kind, true), *at(FileCall::Writeback, kind));
        EXPECT_LT(*at(FileCall::Flush, kind, true), *at(FileCall::Rename, kind));
        // Every bulletin written, and its writeback started, before the first flush.
        for (const char* other : kKinds) EXPECT_LT(*at(FileCall::Writeback, other), *at(FileCall::Flush, kind));
        EXPECT_EQ(bbs.Read(kind).back(), '\x01') << "the new bulletin, whole";
    }
    // And in their order: the ASCII bulletin's name changes first.
    EXPECT_LT(*at(FileCall::Rename, "ASC"), *at(FileCall::Flush, "ANS"));
    EXPECT_LT(*at(FileCall::Rename, "ANS"), *at(FileCall::Flush, "AVT"));
}

// The BBS cuts TODAY.BBS short (its day rollover) just as a run reads its
// newest calls: the run looks at the log again and ends well, with the log
// as it is after the cut.
TEST(InjectedFaults, ALogCutWhileReadIsReadAsItIsNow) {
    BbsFixture bbs(GeneratedDescription(30, 300, 60));
    PosixFileSystem posix;
    FaultyFileSystem faulty(posix);
    faulty.ShrinkAfterRead("TODAY.BBS", 1, 106 * 100);
    Outcome run;
    {
        InDirectory here(bbs.root());
        std::ostringstream out, err;
        Console console(out, err, false, false);
        run.exitCode = Generator(console, faulty).Run({});
    }
    ASSERT_EQ(run.exitCode, 0);
    const std::string bulletin = ReadFile(bbs / "txt/LASTCALL.ASC");
    EXPECT_EQ(Statistic(bulletin, "Today's calls"), 100);
    EXPECT_EQ(Statistic(bulletin, "Yesterday's calls"), 30);
    const std::vector<std::string> lines = CallerLines(bulletin);
    ASSERT_EQ(lines.size(), 60u);
    // Today's calls are those numbered 30 on; the newest left is 129.
    EXPECT_TRUE(lines.front().starts_with("Bert Olsen 129")) << lines.front();
    EXPECT_TRUE(lines.back().starts_with("Greta Holm 70")) << lines.back();
}

// vdconv: the old text, the steps in order, and what each failed step leaves.
const std::string kOldText =
    "C:\\EZY\r\nC:\\EZY\\TXT\r\nC:\\EZY\\TXT\r\nC:\\EZY\\TXT\r\nC:\\EZY\\USERS\r\n15\r\n"
    "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n12\r\n";

struct ConverterFault {
    const char* what;
    FileCall call;
    const char* file;
    int err;
    int code;
    FileOp op;
    // The directory afterwards: each file and its size (-1: the old text).
    std::map<std::string, long> left;
};

TEST(InjectedFaults, VdconvStopsAtTheFailedStepAndLeavesTheFilesAsTheyStand) {
    constexpr long kText = -1;
    constexpr long kRecord = static_cast<long>(ConfigRecord::kSize);
    const std::vector<ConverterFault> faults = {
        {"no descriptor for the old text", FileCall::Open, "VARDO.CFG", EMFILE, kTooManyOpenFiles, FileOp::Open, {{"VARDO.CFG", kText}}},
        {"the old text unreadable", FileCall::Read, "VARDO.CFG", EIO, kReadPastEnd, FileOp::Read, {{"VARDO.CFG", kText}}},
        {"the temporary refused", FileCall::Create, "VARDO$$$.CFG", EACCES, kAccessDenied, FileOp::Create, {{"VARDO.CFG", kText}}},
        {"the disk full for the record", FileCall::Write, "VARDO$$$.CFG", ENOSPC, kDiskWriteFailure, FileOp::Write,
         {{"VARDO.CFG", kText}, {"VARDO$$$.CFG", 0}}},
        {"the record not flushed", FileCall::Flush, "VARDO$$$.CFG", EIO, kDiskWriteFailure, FileOp::Flush,
         {{"VARDO.CFG", kText}, {"VARDO$$$.CFG", kRecord}}},
        {"the late error of a close", FileCall::Close, "VARDO$$$.CFG", EIO, kDiskWriteFailure, FileOp::Close,
         {{"VARDO.CFG", kText}, {"VARDO$$$.CFG", kRecord}}},
        {"the old text not moved aside", FileCall::Rename, "VARDO.CFG", EACCES, kAccessDenied, FileOp::Rename,
         {{"VARDO.CFG", kText}, {"VARDO$$$.CFG", kRecord}}},
        {"the record not moved into place", FileCall::Rename, "VARDO$$$.CFG", EIO, kAccessDenied, FileOp::Rename,
         {{"VARDOOLD.CFG", kText}, {"VARDO$$$.CFG", kRecord}}},
    };
    PosixFileSystem posix;
    for (const ConverterFault& f : faults) {
        SCOPED_TRACE(f.what);
        TempDir dir;
        WriteFile(dir / "VARDO.CFG", kOldText);
        FaultyFileSystem faulty(posix);
        faulty.Fail(f.call, f.file, 1, f.err);
        std::ostringstream out, err;
        std::optional<DosError> error;
        {
            InDirectory here(dir.path());
            try {
                RunConverter(faulty, out, err, ConverterOptions{});
            } catch (const DosError& e) {
                error = e;
            }
        }
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->code(), f.code);
        EXPECT_EQ(error->op(), f.op);
        EXPECT_EQ(error->dosName(), f.file);
        std::map<std::string, long> left;
        for (const auto& [name, bytes] : Snapshot(dir.path())) {
            left[name] = bytes == kOldText ? kText : static_cast<long>(bytes.size());
        }
        EXPECT_EQ(left, f.left);
    }
}

}  // namespace
}  // namespace vd::test
