// vardo and vdconfig killed (SIGKILL) at any moment while they write: each
// bulletin and VARDO.CFG is always the old or the new complete file, and
// the temporaries of killed runs never pile up, because the next run for
// the same file removes them. Runs at the same time leave each other alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <functional>
#include <random>
#include <thread>

#include "common/config_record.h"
#include "tests/reliability/reliability_support.h"
#include "tests/support/bbs_fixture.h"

namespace vd::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::microseconds;
using std::chrono::steady_clock;

const std::vector<std::string> kBulletins = {"LASTCALL.ASC", "LASTCALL.ANS", "LASTCALL.AVT"};

// At most one temporary for each file: the one its last killed writer left.
void ExpectNoPileUp(const fs::path& dir) {
    std::map<std::string, int> perTarget;
    for (const std::string& name : Temporaries(dir)) ++perTarget[name.substr(0, name.size() - 7)];
    for (const auto& [target, count] : perTarget) EXPECT_LE(count, 1) << target;
}

// Waits until a temporary shows in dir (the writing has begun) or the time
// is up.
bool WaitForTemporary(const fs::path& dir, std::chrono::milliseconds timeout) {
    const auto deadline = steady_clock::now() + timeout;
    while (steady_clock::now() < deadline) {
        if (!Temporaries(dir).empty()) return true;
    }
    return false;
}

// Waits for the first temporary in dir, then for the program's end: how
// long the writing takes.
microseconds WritingTime(Background& program, const fs::path& dir) {
    WaitForTemporary(dir, std::chrono::seconds(10));
    const auto start = steady_clock::now();
    program.Wait();
    return std::chrono::duration_cast<microseconds>(steady_clock::now() - start);
}

class VardoKilled : public testing::Test {
protected:
    VardoKilled() : bbs_(GeneratedDescription(100, 100, 200)) {}

    std::map<std::string, std::string> Bulletins() const {
        std::map<std::string, std::string> out;
        for (const auto& name : kBulletins) out[name] = ReadFile(bbs_ / "txt" / name);
        return out;
    }
    void PutBulletins(const std::map<std::string, std::string>& bulletins) const {
        for (const auto& [name, contents] : bulletins) WriteFile(bbs_ / "txt" / name, contents);
    }

    // One more call today makes every new bulletin differ from the old.
    void AddACallToday() const {
        const std::string today = ReadFile(bbs_ / "ezy/TODAY.BBS");
        WriteFile(bbs_ / "ezy/TODAY.BBS", today + today.substr(0, 106));
    }
    RunOptions InTheBoard() const {
        RunOptions options;
        options.cwd = bbs_.root();
        return options;
    }

    // vardo killed at a random moment: of the whole run (anyWhen), or of
    // its writing, which begins with the first scratch file.
    void KillARun(const RunOptions& options, microseconds runTime, microseconds writingTime, bool anyWhen,
                  std::mt19937& random) const {
        Background vardo("vardo", options);
        if (anyWhen) {
            std::this_thread::sleep_for(microseconds(random() % (runTime.count() + 1)));
        } else {
            WaitForTemporary(bbs_ / "txt", std::chrono::milliseconds(runTime.count() / 1000 + 100));
            std::this_thread::sleep_for(microseconds(random() % (writingTime.count() + 1)));
        }
        vardo.Kill(SIGKILL);
        vardo.Wait();
    }

    BbsFixture bbs_;
};

TEST_F(VardoKilled, EveryBulletinIsTheOldOrTheNewFile) {
    ASSERT_EQ(bbs_.RunVardo().exitCode, 0);
    const auto old = Bulletins();
    AddACallToday();
    const RunOptions options = InTheBoard();
    const auto start = steady_clock::now();
    microseconds writingTime{};
    {
        Background vardo("vardo", options);
        writingTime = WritingTime(vardo, bbs_ / "txt");
    }
    const auto runTime = std::chrono::duration_cast<microseconds>(steady_clock::now() - start);
    const auto fresh = Bulletins();
    for (const auto& name : kBulletins) ASSERT_NE(old.at(name), fresh.at(name));

    std::mt19937 random(20261216);
    int killedWhileWriting = 0, mixed = 0, allOld = 0, allNew = 0;
    for (Rounds rounds(40, 200, std::chrono::seconds(8)); rounds.Next();) {
        const int i = rounds.done();
        PutBulletins(old);
        KillARun(options, runTime, writingTime, i % 2 == 0, random);

        SCOPED_TRACE("run " + std::to_string(i));
        const auto now = Bulletins();
        int newOnes = 0;
        for (const auto& name : kBulletins) {
            ASSERT_TRUE(now.at(name) == old.at(name) || now.at(name) == fresh.at(name)) << name << " is neither";
            newOnes += now.at(name) == fresh.at(name);
        }
        allOld += newOnes == 0;
        allNew += newOnes == 3;
        mixed += newOnes == 1 || newOnes == 2;
        killedWhileWriting += !Temporaries(bbs_ / "txt").empty();
        ExpectNoPileUp(bbs_ / "txt");
    }
    // Where the kills land (before, inside a bulletin, between two, after)
    // depends on the machine's load, so it is recorded, not judged: every
    // landing must leave each bulletin old or new, which is checked above.
    RecordProperty("KilledInsideABulletin", std::to_string(killedWhileWriting));
    RecordProperty("KilledBetweenBulletins", std::to_string(mixed));
    RecordProperty("AllOld", std::to_string(allOld));
    RecordProperty("AllNew", std::to_string(allNew));

    // The next whole run writes the new bulletins and leaves no temporary.
    PutBulletins(old);
    ASSERT_EQ(bbs_.RunVardo().exitCode, 0);
    EXPECT_EQ(Bulletins(), fresh);
    EXPECT_EQ(Temporaries(bbs_ / "txt"), std::vector<std::string>{});
}

TEST_F(VardoKilled, RunsAtTheSameTimeLeaveEachOtherAlone) {
    ASSERT_EQ(bbs_.RunVardo().exitCode, 0);
    const auto complete = Bulletins();
    RunOptions options;
    options.cwd = bbs_.root();
    for (Rounds rounds(5, 30, std::chrono::seconds(3)); rounds.Next();) {
        Background first("vardo", options);
        Background second("vardo", options);
        EXPECT_EQ(first.Wait(), 0);
        EXPECT_EQ(second.Wait(), 0);
        EXPECT_EQ(Bulletins(), complete);
        EXPECT_EQ(Temporaries(bbs_ / "txt"), std::vector<std::string>{});
    }
}

TEST_F(VardoKilled, OnlyUnheldTemporariesOfTheSameFileAreRemoved) {
    const fs::path txt = bbs_ / "txt";
    const fs::path leftover = txt / ".vdtmp-LASTCALL.ASC-Ab3xZ9";
    const fs::path held = txt / ".vdtmp-LASTCALL.ASC-Held01";
    WriteFile(leftover, "half a bulletin");
    WriteFile(held, "a live writer's bulletin");
    const std::vector<std::string> kept = {
        ".vdtmp-LASTCALL.ASC-Held01",      // a writer holds it
        ".vdtmp-LASTCALL.ASC-toolong",     // not our pattern
        ".vdtmp-LASTCALL.ASC-",            // not our pattern
        ".vdtmp-NOTES.TXT-Ab3xZ9",         // another file's
        ".vdtmp-LASTCALL.ANS-Dir001",      // a directory
        ".vdtmp-LASTCALL.AVT-Lnk001",      // a link
    };
    WriteFile(txt / kept[1], "x");
    WriteFile(txt / kept[2], "x");
    WriteFile(txt / kept[3], "x");
    fs::create_directory(txt / kept[4]);
    WriteFile(bbs_ / "elsewhere", "not ours");
    fs::create_symlink(bbs_ / "elsewhere", txt / kept[5]);

    const int holder = open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    ASSERT_EQ(bbs_.RunVardo().exitCode, 0);
    std::vector<std::string> left = Temporaries(txt);
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected = kept;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    EXPECT_EQ(ReadFile(bbs_ / "elsewhere"), "not ours");

    // Its writer gone, the next run takes it away too.
    close(holder);
    ASSERT_EQ(bbs_.RunVardo().exitCode, 0);
    EXPECT_FALSE(fs::exists(held));
}

// How long vdconfig's end takes from the keys (an X typed and F10), and
// how long its save from the moment it says it is saving.
struct SaveTimes {
    microseconds save{}, writing{};
};

SaveTimes TimeASave(const RunOptions& options) {
    SaveTimes times;
    PtySession editor("vdconfig", options);
    EXPECT_TRUE(editor.WaitFor("CONFIGURATION PROGRAM", std::chrono::seconds(10))) << editor.output();
    const auto start = steady_clock::now();
    editor.Type("X" + keys::kF10);
    EXPECT_TRUE(editor.WaitFor("Saving configuration", std::chrono::seconds(10))) << editor.output();
    const auto saving = steady_clock::now();
    // The closing lines follow the save.
    EXPECT_TRUE(editor.WaitFor("VDCONFIG finished", std::chrono::seconds(10))) << editor.output();
    times.writing = std::chrono::duration_cast<microseconds>(steady_clock::now() - saving);
    EXPECT_EQ(editor.WaitExit(std::chrono::seconds(10)), 0) << editor.output();
    times.save = std::chrono::duration_cast<microseconds>(steady_clock::now() - start);
    return times;
}

// vdconfig with an X typed and F10, killed at a random moment: of the
// whole end (anyWhen), or of the saving. Whether it had begun to save.
bool KillASave(const RunOptions& options, const SaveTimes& times, bool anyWhen, std::mt19937& random) {
    PtySession editor("vdconfig", options);
    EXPECT_TRUE(editor.WaitFor("CONFIGURATION PROGRAM", std::chrono::seconds(10))) << editor.output();
    editor.Type("X" + keys::kF10);
    if (anyWhen) {
        std::this_thread::sleep_for(microseconds(random() % (times.save.count() + 1)));
    } else {
        editor.WaitFor("Saving configuration", std::chrono::seconds(10));
        std::this_thread::sleep_for(microseconds(random() % (times.writing.count() + 1)));
    }
    editor.Kill(SIGKILL);
    const bool saving = editor.output().find("Saving configuration") != std::string::npos;
    editor.WaitExit(std::chrono::seconds(10));
    return saving;
}

TEST(VdconfigKilled, VardoCfgIsTheOldOrTheNewRecord) {
    TempDir dir;
    auto record = ConfigRecord::Defaults().Encode();
    const std::string old(record.begin(), record.end());
    std::string fresh = old;  // "C:\EZY" with an X typed at its end
    fresh[0] = 7;
    fresh[7] = 'X';
    RunOptions options;
    options.cwd = dir.path();

    WriteFile(dir / "VARDO.CFG", old);
    const SaveTimes times = TimeASave(options);
    ASSERT_EQ(ReadFile(dir / "VARDO.CFG"), fresh);

    std::mt19937 random(20261216);
    int killedWhileSaving = 0, sawOld = 0, sawNew = 0;
    for (Rounds rounds(20, 60, std::chrono::seconds(4)); rounds.Next();) {
        const int i = rounds.done();
        WriteFile(dir / "VARDO.CFG", old);
        const bool saving = KillASave(options, times, i % 2 == 0, random);

        SCOPED_TRACE("run " + std::to_string(i));
        const std::string now = ReadFile(dir / "VARDO.CFG");
        ASSERT_TRUE(now == old || now == fresh) << "VARDO.CFG is neither";
        sawOld += now == old;
        sawNew += now == fresh;
        // Killed after the save began and before the new record was in place.
        killedWhileSaving += saving && now == old;
        ExpectNoPileUp(dir.path());
    }
    RecordProperty("KilledWhileSaving", std::to_string(killedWhileSaving));
    RecordProperty("SawOld", std::to_string(sawOld));
    RecordProperty("SawNew", std::to_string(sawNew));
    RecordProperty("WritingMicroseconds", std::to_string(times.writing.count()));
    // As for vardo: where the kills land is the load's doing and is only
    // recorded; each landing was checked above.

    WriteFile(dir / "VARDO.CFG", old);
    RunResult last = RunEditor(options, "X" + keys::kF10);
    EXPECT_EQ(last.exitCode, 0) << last.out;
    EXPECT_EQ(ReadFile(dir / "VARDO.CFG"), fresh);
    EXPECT_EQ(Temporaries(dir.path()), std::vector<std::string>{});
}

// The files of a directory that are neither of two texts: what a kill
// caught while writing them in place.
std::vector<std::string> Neither(const std::map<std::string, std::string>& now, const std::map<std::string, std::string>& old,
                                 const std::map<std::string, std::string>& fresh) {
    std::vector<std::string> names;
    for (const auto& [name, text] : now)
        if (text != old.at(name) && text != fresh.at(name)) names.push_back(name);
    return names;
}

// Written in place (each bulletin has a second link of its owner's beside
// it, so it keeps its inode): a kill at any moment leaves, once the next
// run has begun, every bulletin the old or the new text, never an empty
// or a cut one. A bulletin caught half written has its complete copy
// beside it until then. The next run here stops early (a log is missing),
// after finishing the job and before reading anything.
TEST_F(VardoKilled, InPlaceEveryBulletinIsTheOldOrTheNewTextOnceTheNextRunHasBegun) {
    ASSERT_EQ(bbs_.RunVardo().exitCode, 0);
    for (const auto& name : kBulletins) fs::create_hard_link(bbs_ / "txt" / name, bbs_ / "txt" / (name + ".node2"));
    const auto old = Bulletins();
    AddACallToday();
    const RunOptions options = InTheBoard();
    // How long a run takes, and then how long its writing.
    const auto start = steady_clock::now();
    ASSERT_EQ(Background("vardo", options).Wait(), 0);
    const auto runTime = std::chrono::duration_cast<microseconds>(steady_clock::now() - start);
    const auto fresh = Bulletins();
    for (const auto& name : kBulletins) {
        ASSERT_NE(old.at(name), fresh.at(name));
        ASSERT_EQ(ReadFile(bbs_ / "txt" / (name + ".node2")), fresh.at(name)) << "not written in place";
    }
    PutBulletins(old);
    microseconds writingTime{};
    {
        Background vardo("vardo", options);
        writingTime = std::min(WritingTime(vardo, bbs_ / "txt"), runTime);
    }

    std::mt19937 random(20261217);
    int kills = 0, caughtHalfWritten = 0, copiesLeft = 0, sawOld = 0, sawNew = 0;
    for (Rounds rounds(100, 300, std::chrono::seconds(20)); rounds.Next();) {
        const int i = rounds.done();
        SCOPED_TRACE("run " + std::to_string(i));
        PutBulletins(old);
        KillARun(options, runTime, writingTime, i % 3 == 0, random);
        ++kills;
        const auto killed = Bulletins();
        const std::vector<std::string> half = Neither(killed, old, fresh);
        caughtHalfWritten += !half.empty();
        for (const auto& name : kBulletins) copiesLeft += fs::exists(bbs_ / "txt" / (".vdnew-" + name));
        for (const std::string& name : half) {
            const fs::path copy = bbs_ / "txt" / (".vdnew-" + name);
            EXPECT_TRUE(fs::exists(copy) && ReadFile(copy) == fresh.at(name)) << name << " is cut and has no copy";
        }

        fs::rename(bbs_ / "ezy/YESTER.BBS", bbs_ / "ezy/YESTER.OFF");
        const RunResult next = bbs_.RunVardo({"--quiet"});
        fs::rename(bbs_ / "ezy/YESTER.OFF", bbs_ / "ezy/YESTER.BBS");
        const auto now = Bulletins();
        ASSERT_EQ(Neither(now, old, fresh), std::vector<std::string>{}) << "still cut once the next run has begun";
        ASSERT_EQ(next.exitCode, 2) << next.err;
        for (const auto& name : kBulletins) {
            ASSERT_FALSE(fs::exists(bbs_ / "txt" / (".vdnew-" + name)));
            ASSERT_EQ(ReadFile(bbs_ / "txt" / (name + ".node2")), now.at(name)) << "no longer the same file";
        }
        sawOld += now.at("LASTCALL.ASC") == old.at("LASTCALL.ASC");
        sawNew += now.at("LASTCALL.AVT") == fresh.at("LASTCALL.AVT");
    }
    RecordProperty("Kills", std::to_string(kills));
    RecordProperty("CaughtHalfWritten", std::to_string(caughtHalfWritten));
    RecordProperty("CopiesLeftByAKill", std::to_string(copiesLeft));
    // Which text the kills left is the load's doing: recorded, not judged.
    RecordProperty("SawOld", std::to_string(sawOld));
    RecordProperty("SawNew", std::to_string(sawNew));
    ASSERT_EQ(bbs_.RunVardo().exitCode, 0);
    EXPECT_EQ(Bulletins(), fresh);
    EXPECT_EQ(Temporaries(bbs_ / "txt"), std::vector<std::string>{});
}

// vdconfig saving in place (VARDO.CFG has a second link of its owner's):
// killed at any moment, VARDO.CFG is the old or the new record once the
// next run of any of the programs has begun (here vdconv, which then finds
// the record and leaves it alone). Never empty, never cut.
TEST(VdconfigKilled, InPlaceVardoCfgIsTheOldOrTheNewRecordOnceTheNextRunHasBegun) {
    TempDir dir;
    auto record = ConfigRecord::Defaults().Encode();
    const std::string old(record.begin(), record.end());
    std::string fresh = old;
    fresh[0] = 7;
    fresh[7] = 'X';
    RunOptions options;
    options.cwd = dir.path();
    WriteFile(dir / "VARDO.CFG", old);
    fs::create_hard_link(dir / "VARDO.CFG", dir / "VARDO.NODE2");

    const SaveTimes times = TimeASave(options);
    ASSERT_EQ(ReadFile(dir / "VARDO.NODE2"), fresh) << "not written in place";

    std::mt19937 random(20261217);
    int kills = 0, caughtHalfWritten = 0, copiesLeft = 0, sawOld = 0, sawNew = 0;
    for (Rounds rounds(100, 200, std::chrono::seconds(30)); rounds.Next();) {
        const int i = rounds.done();
        SCOPED_TRACE("run " + std::to_string(i));
        WriteFile(dir / "VARDO.CFG", old);
        KillASave(options, times, i % 3 == 0, random);
        ++kills;
        const std::string killed = ReadFile(dir / "VARDO.CFG");
        copiesLeft += fs::exists(dir / ".vdnew-VARDO.CFG");
        if (killed != old && killed != fresh) {
            ++caughtHalfWritten;
            const fs::path copy = dir / ".vdnew-VARDO.CFG";
            EXPECT_TRUE(fs::exists(copy) && ReadFile(copy) == fresh) << "VARDO.CFG is cut and has no copy";
        }
        const RunResult next = test::Run("vdconv", options);
        const std::string now = ReadFile(dir / "VARDO.CFG");
        ASSERT_TRUE(now == old || now == fresh) << "VARDO.CFG is neither: " << now.size() << " bytes";
        // A record there: nothing to convert, and nothing wrong.
        ASSERT_EQ(next.exitCode, 0) << next.err;
        ASSERT_NE(next.err.find("already a 0.40 configuration record"), std::string::npos) << next.err;
        ASSERT_EQ(ReadFile(dir / "VARDO.NODE2"), now) << "no longer the same file";
        ASSERT_FALSE(fs::exists(dir / ".vdnew-VARDO.CFG"));
        sawOld += now == old;
        sawNew += now == fresh;
    }
    RecordProperty("Kills", std::to_string(kills));
    RecordProperty("CaughtHalfWritten", std::to_string(caughtHalfWritten));
    RecordProperty("CopiesLeftByAKill", std::to_string(copiesLeft));
    // Which text the kills left is the load's doing: recorded, not judged.
    RecordProperty("SawOld", std::to_string(sawOld));
    RecordProperty("SawNew", std::to_string(sawNew));
    EXPECT_EQ(Temporaries(dir.path()), std::vector<std::string>{});
}

// Leftovers of killed runs go with the next run of any of the programs,
// vdconfig left with Esc among them, not only with the next save.
TEST(VdconfigKilled, LeftWithEscTheEditorStillClearsTheLeftovers) {
    TempDir dir;
    auto record = ConfigRecord::Defaults().Encode();
    WriteFile(dir / "VARDO.CFG", std::string(record.begin(), record.end()));
    WriteFile(dir / ".vdtmp-VARDO.CFG-Ab3xZ9", "half a record");
    WriteFile(dir / ".vdtmp-VARDO.CFG-Cd4yW0", "another");
    RunOptions options;
    options.cwd = dir.path();
    RunResult run = RunEditor(options, "\x1b");
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("Escape pressed"), std::string::npos) << run.out;
    EXPECT_EQ(Temporaries(dir.path()), std::vector<std::string>{});
}

// What a kill in the middle of writing in place leaves: the file cut short
// and the complete new text beside it. The next run of any of the three
// programs finishes the job before anything else, whatever it then does;
// a copy that is not the running user's (nor root's) is never taken.
TEST(KilledInPlace, TheNextRunOfAnyProgramFinishesTheJobFirst) {
    const auto defaults = ConfigRecord::Defaults().Encode();
    const std::string fresh(defaults.begin(), defaults.end());
    struct Next {
        const char* name;
        std::function<RunResult(RunOptions)> run;
        int exitCode;
    };
    const std::vector<Next> runs = {
        // (C:\EZY is on no drive here: exit 3, once the configuration is read.)
        {"vardo", [](RunOptions o) { return test::Run("vardo", o); }, 3},
        {"vdconv", [](RunOptions o) { return test::Run("vdconv", o); }, 0},  // a record there: nothing to convert
        {"vdconfig left with Esc", [](RunOptions o) { return RunEditor(o, "\x1b"); }, 0},
    };
    for (const Next& next : runs) {
        SCOPED_TRACE(next.name);
        TempDir dir;
        WriteFile(dir / "VARDO.CFG", fresh.substr(0, 100));
        fs::create_hard_link(dir / "VARDO.CFG", dir / "VARDO.NODE2");
        WriteFile(dir / ".vdnew-VARDO.CFG", fresh);
        RunOptions options;
        options.cwd = dir.path();
        RunResult run = next.run(options);
        EXPECT_EQ(run.exitCode, next.exitCode) << run.out << run.err;
        EXPECT_EQ(ReadFile(dir / "VARDO.CFG"), fresh);
        EXPECT_EQ(ReadFile(dir / "VARDO.NODE2"), fresh) << "not finished in place";
        EXPECT_EQ(Temporaries(dir.path()), std::vector<std::string>{});
    }

    // A bulletin: vardo finishes it before it reads the logs (one is missing here).
    BbsFixture bbs(FixtureText("three"));
    const std::string bulletin = "the complete new bulletin\r\n";
    WriteFile(bbs / "txt/LASTCALL.ANS", bulletin.substr(0, 7));
    WriteFile(bbs / "txt/.vdnew-LASTCALL.ANS", bulletin);
    fs::remove(bbs / "ezy/YESTER.BBS");
    EXPECT_EQ(bbs.RunVardo({"--quiet"}).exitCode, 2);
    EXPECT_EQ(ReadFile(bbs / "txt/LASTCALL.ANS"), bulletin);
    EXPECT_EQ(Temporaries(bbs / "txt"), std::vector<std::string>{});

    // Someone else's "copy" in a directory open to all is left alone.
    if (auto why = WhyNotRoot(); !why.empty()) GTEST_SKIP() << why;
    TempDir shared;
    fs::permissions(shared.path(), fs::perms(01777), fs::perm_options::replace);
    WriteFile(shared / "VARDO.CFG", fresh);
    ASSERT_TRUE(AsNobody([&] {
        const int fd = open((shared / ".vdnew-VARDO.CFG").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        return fd >= 0 && write(fd, "planted", 7) == 7 && close(fd) == 0;
    }));
    RunOptions options;
    options.cwd = shared.path();
    EXPECT_EQ(test::Run("vdconv", options).exitCode, 0);  // a record: nothing to convert
    EXPECT_EQ(ReadFile(shared / "VARDO.CFG"), fresh);
    EXPECT_EQ(ReadFile(shared / ".vdnew-VARDO.CFG"), "planted");
}

}  // namespace
}  // namespace vd::test
