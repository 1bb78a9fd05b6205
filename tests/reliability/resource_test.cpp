// Memory that does not grow with the input or with time: vardo over a
// large log and user base needs no more than over a tiny one, and vdconfig
// needs no more after 10,000 keys than after 200. Bounds, not timings; the
// figures at 10,000 and 1,000,000 users are the benchmark's (make bench).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <random>

#include "common/bbs_records.h"
#include "common/config_record.h"
#include "tests/reliability/reliability_support.h"
#include "tests/support/bbs_fixture.h"

namespace vd::test {
namespace {

namespace fs = std::filesystem;

// The program run under vd_peak_memory: its options' arguments follow
// the program's path. Returns the peak in KiB.
RunOptions Measured(const std::string& program, RunOptions options, const fs::path& peakFile) {
    std::vector<std::string> args = {peakFile.string(), ProgramPath(program).string()};
    args.insert(args.end(), options.args.begin(), options.args.end());
    options.args = args;
    return options;
}

long PeakFrom(const fs::path& peakFile) { return std::stol(ReadFile(peakFile)); }

// The least peak of a few runs: when vardo reads a large user base with two
// threads, the peak of a single run varies by some 600 KiB from run to run,
// while the least of three does not.
long PeakOfVardo(const BbsFixture& bbs) {
    constexpr int kRuns = 3;
    long least = LONG_MAX;
    for (int i = 0; i < kRuns; ++i) {
        TempDir dir;
        RunOptions options;
        options.cwd = bbs.root();
        RunResult run = Run(VD_PEAK_MEMORY, Measured("vardo", options, dir / "peak"));
        EXPECT_EQ(run.exitCode, 0) << run.err;
        least = std::min(least, PeakFrom(dir / "peak"));
    }
    return least;
}

// count copies of record, written a piece at a time: a forked child starts
// with the memory of this process, which must not hold the whole file.
void WriteRepeated(const fs::path& file, const std::string& record, size_t count) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (size_t i = 0; i < count; ++i) out.write(record.data(), static_cast<std::streamsize>(record.size()));
}

// A BBS with that many users and calls (half of them yesterday's).
void Grow(const BbsFixture& bbs, size_t users, size_t calls) {
    std::string ext(UserExtRecord::kSize, '\0');
    ext[UserExtRecord::kMessagesAt] = 3;
    WriteRepeated(bbs / "users/USERS.BBS", std::string(UserRecord::kSize, '\0'), users);
    WriteRepeated(bbs / "users/USERSEXT.BBS", ext, users);
    const std::string call = ReadFile(bbs / "ezy/TODAY.BBS").substr(0, CallLogRecord::kSize);
    WriteRepeated(bbs / "ezy/TODAY.BBS", call, calls / 2);
    WriteRepeated(bbs / "ezy/YESTER.BBS", call, calls / 2);
}

// Under the sanitizers the peak is mostly the allocator's own bookkeeping,
// which grows with the number of allocations, so it says nothing about the
// program; memory is measured in the plain build only.
#ifdef VD_SANITIZED
#define SKIP_WHEN_SANITIZED() GTEST_SKIP() << "the sanitizer runtime's memory would be measured, not the program's"
#else
#define SKIP_WHEN_SANITIZED() static_cast<void>(0)
#endif

TEST(Memory, VardoNeedsNoMoreForALargeLogAndUserBase) {
    SKIP_WHEN_SANITIZED();
    BbsFixture tiny(FixtureText("three"));
    // 50,000 and 200,000 users (16 and 64 MB), 25,000 and 100,000 calls:
    // far more than any buffer would hold.
    BbsFixture medium(FixtureText("three"));
    Grow(medium, 50000, 25000);
    BbsFixture large(FixtureText("three"));
    Grow(large, 200000, 100000);

    const long tinyKiB = PeakOfVardo(tiny);
    const long mediumKiB = PeakOfVardo(medium);
    const long largeKiB = PeakOfVardo(large);
    EXPECT_NE(ReadFile(large / "txt/LASTCALL.ASC").find("(600000)"), std::string::npos) << "the users were not all read";
    RecordProperty("TinyPeakKiB", std::to_string(tinyKiB));
    RecordProperty("MediumPeakKiB", std::to_string(mediumKiB));
    RecordProperty("LargePeakKiB", std::to_string(largeKiB));
    const std::string figures = "peaks: tiny " + std::to_string(tinyKiB) + " KiB, medium " + std::to_string(mediumKiB) +
                                " KiB, large " + std::to_string(largeKiB) + " KiB";
    // Four times the input (48 MB more users, 9.6 MB more calls), the same
    // memory: anything held per record would be megabytes.
    EXPECT_LT(largeKiB - mediumKiB, 1024) << figures;
    // And no more than three records need.
    EXPECT_LT(largeKiB - tinyKiB, 1024) << figures;
}

// A long stretch of editing without a single beep (each beep holds the
// editor for 150 ms): characters typed, deleted and moved over in the
// directory fields, number fields cleared and given small valid numbers,
// insert mode switched, every field visited again and again. No Esc, F10
// or Ctrl-C, which would end the form.
std::vector<std::string> Session(size_t keyCount, uint32_t seed) {
    constexpr int kFields = 18;
    std::mt19937 random(seed);
    auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    // An upper bound of each directory's length, kept below the 58 the
    // field holds; exact again after the field is cleared.
    std::array<size_t, 5> pathLength = {6, 10, 10, 10, 15};
    int field = 1;
    std::vector<std::string> typed;
    auto key = [&](const std::string& k) { typed.push_back(k); };
    while (typed.size() < keyCount) {
        if (pick(4) == 0) {  // to another field
            const size_t how = pick(5);
            const std::string moves[] = {keys::kDown, "\t", "\r", keys::kUp, keys::kShiftTab};
            key(moves[how]);
            field = how < 3 ? field % kFields + 1 : (field + kFields - 2) % kFields + 1;
        } else if (field <= 5) {
            size_t& length = pathLength[static_cast<size_t>(field - 1)];
            const std::string edits[] = {"a", "Z", "7", "\\", ".", " ", keys::kBackspace, keys::kDel, keys::kLeft,
                                         keys::kRight, keys::kHome, keys::kEnd, keys::kIns, keys::kAltD};
            const std::string& edit = edits[pick(std::size(edits))];
            if (edit == keys::kAltD || (edit.size() == 1 && edit != keys::kBackspace && length >= 50)) {
                key(keys::kAltD);
                length = 0;
            } else {
                key(edit);
                if (edit.size() == 1 && edit != keys::kBackspace) ++length;
            }
        } else {
            // Emptied, then at most "15" (one digit in a colour): valid in
            // every number field, and never full enough to move on by itself.
            key(keys::kAltD);
            if (pick(2) == 0) {
                key("1");
                if (field == 6 && pick(2) == 0) key("5");
            }
        }
    }
    return typed;
}

long PeakOfEditor(size_t keyCount) {
    TempDir dir;
    auto record = ConfigRecord::Defaults().Encode();
    WriteFile(dir / "VARDO.CFG", std::string(record.begin(), record.end()));
    RunOptions options;
    options.cwd = dir.path();
    TempDir measure;
    PtySession editor(VD_PEAK_MEMORY, Measured("vdconfig", options, measure / "peak"));
    EXPECT_TRUE(editor.WaitFor("CONFIGURATION PROGRAM", std::chrono::seconds(10))) << editor.output();
    // In bursts of 100 keys, each shown before the next, as a fast typist
    // would see them.
    const std::vector<std::string> session = Session(keyCount, 1216);
    for (size_t at = 0; at < session.size(); at += 100) {
        std::string burst;
        for (size_t i = at; i < std::min(at + 100, session.size()); ++i) burst += session[i];
        editor.Type(burst);
        editor.Settle(std::chrono::milliseconds(20), std::chrono::seconds(2));
    }
    editor.Type(keys::kF10);
    EXPECT_EQ(editor.WaitExit(std::chrono::seconds(60)), 0);
    EXPECT_NE(editor.output().find("VDCONFIG finished."), std::string::npos);
    EXPECT_EQ(editor.output().find('\a'), std::string::npos) << "the session made the editor beep";
    // The keys did their work: the saved record is another.
    const std::string saved = ReadFile(dir / "VARDO.CFG");
    EXPECT_EQ(saved.size(), ConfigRecord::kSize);
    EXPECT_NE(saved, std::string(record.begin(), record.end()));
    return PeakFrom(measure / "peak");
}

TEST(Memory, VdconfigNeedsNoMoreAfterTenThousandKeys) {
    SKIP_WHEN_SANITIZED();
    const long shortKiB = PeakOfEditor(200);
    const long longKiB = PeakOfEditor(10000);
    RecordProperty("ShortSessionPeakKiB", std::to_string(shortKiB));
    RecordProperty("LongSessionPeakKiB", std::to_string(longKiB));
    EXPECT_LT(longKiB - shortKiB, 1024) << "200 keys " << shortKiB << " KiB, 10,000 keys " << longKiB << " KiB";
}

}  // namespace
}  // namespace vd::test
