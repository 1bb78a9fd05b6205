// Posting to the network's JAM base when the disk fills or the run is
// killed: the base stays whole, with only whole messages, and each call
// reaches it once, posted by a later run where this one could not.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <iostream>
#include <random>
#include <set>
#include <thread>

#include "interbbs/jam_base.h"
#include "tests/generator/history/history_test_support.h"
#include "tests/generator/network/network_test_support.h"
#include "tests/reliability/reliability_support.h"

namespace vd::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::steady_clock;

CallLogRecord Caller(int k) {
    const auto at = static_cast<uint16_t>(800 + k % 60 + 100 * (k / 60));
    return Call("Caller " + std::to_string(k), at, at, 1, 2400, "C" + std::to_string(k));
}

std::vector<std::string> AliasesOf(int first, int end) {
    std::vector<std::string> aliases;
    for (int k = first; k < end; ++k) aliases.push_back("C" + std::to_string(k));
    return aliases;
}

// A board that has begun posting and posted its first call.
std::vector<CallLogRecord> Begun(const NetworkBoard& board) {
    std::vector<CallLogRecord> calls;
    board.Logs({}, calls);
    EXPECT_EQ(board.Run().exitCode, 0);
    calls.push_back(Caller(0));
    board.Logs({}, calls);
    EXPECT_EQ(board.Run().exitCode, 0);
    EXPECT_EQ(board.Aliases(), AliasesOf(0, 1));
    return calls;
}

TEST(NetworkPostDiskFull, TheBaseStaysAsItWasAndALaterRunPostsTheCall) {
    NetworkBoard board;
    std::vector<CallLogRecord> calls = Begun(board);
    calls.push_back(Caller(1));
    board.Logs({}, calls);
    RunOptions options = board.Options();
    std::unique_ptr<SmallFileSystem> disk;
    if (SmallFileSystem::Available()) {
        // The base on a small disk of its own, filled up.
        const fs::path saved = board / "saved";
        fs::rename(board / "msgs", saved);
        disk = std::make_unique<SmallFileSystem>(board / "msgs", 16 * 1024);
        for (const auto& entry : fs::directory_iterator(saved)) fs::copy_file(entry.path(), board / "msgs" / entry.path().filename());
        // tmpfs gives out whole pages: the text file ends on a page's end
        // (bytes past its end are the base's own, as a killed writer
        // leaves them), so that the next text needs a page of its own.
        const fs::path jdt = board.Area() + ".jdt";
        WriteFile(jdt, ReadFile(jdt) + std::string(4096 - fs::file_size(jdt) % 4096, 'x'));
        disk->Fill();

    } else {
        // No right to mount: a file-size limit just above the base's text
        // file, made larger than everything else the run writes (bytes past
        // its end, as a killed writer leaves them, are the base's own).
        const fs::path jdt = board.Area() + ".jdt";
        WriteFile(jdt, ReadFile(jdt) + std::string(256 * 1024, 'x'));
        options.fileSizeLimit = static_cast<long>(fs::file_size(jdt)) + 16;

    }
    const DirSnapshot before = Snapshot(board / "msgs");
    const Bytes toss = ReadFile(board / "echotoss.log");
    RunResult run = test::Run(ProgramPath("vardo").string(), options);
    EXPECT_EQ(run.exitCode, 101) << run.out << run.err;
    EXPECT_EQ(run.err.rfind("InterBBS: cannot post a call to msgs/fsx_dat.jdt: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("\nThe message base is as it was; a later run posts the call.\n"), std::string::npos) << run.err;
    EXPECT_TRUE(Snapshot(board / "msgs") == before) << "the base changed";
    EXPECT_EQ(ReadFile(board / "echotoss.log"), toss);
    EXPECT_NE(ReadFile(board / "txt/LASTCALL.ASC").find("Caller 1"), std::string::npos) << "the bulletins come first";

    disk.reset();
    if (fs::exists(board / "saved")) {
        fs::remove_all(board / "msgs");
        fs::rename(board / "saved", board / "msgs");
    }
    RunResult later = board.Run();
    ASSERT_EQ(later.exitCode, 0) << later.err;
    EXPECT_EQ(board.Aliases(), AliasesOf(0, 2));
}

// Killed (SIGKILL) at any moment of a run that posts, half the kills aimed
// at the moment its message goes into the base: the base holds only whole
// messages, and after the next run each call is in it exactly once.
TEST(NetworkPostKills, KilledAtAnyMomentEachCallIsPostedOnce) {
    NetworkBoard board;
    std::vector<CallLogRecord> calls = Begun(board);
    const fs::path jdt = board.Area() + ".jdt";
    std::mt19937 random(30);
    // How long a run that posts one call takes here, to kill within it.
    calls.push_back(Caller(1));
    board.Logs({}, calls);
    const auto start = steady_clock::now();
    ASSERT_EQ(board.Run().exitCode, 0);
    const auto runTime = std::chrono::duration_cast<std::chrono::microseconds>(steady_clock::now() - start);
    int aimed = 0, foundInBase = 0, orphans = 0;
    Rounds rounds(100, 160, std::chrono::seconds(60));
    while (rounds.Next()) {
        calls.push_back(Caller(static_cast<int>(calls.size())));
        board.Logs({}, calls);
        const uintmax_t textBefore = fs::file_size(jdt);
        const size_t messagesBefore = board.Posted().size();
        {
            Background run(ProgramPath("vardo").string(), board.Options());
            if (rounds.done() % 2 == 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(random() % static_cast<uint32_t>(runTime.count() + 1)));
            } else {
                // Once the message's text is being written, a little later.
                const auto deadline = steady_clock::now() + std::chrono::seconds(5);
                while (fs::file_size(jdt) == textBefore && steady_clock::now() < deadline) {
                }
                std::this_thread::sleep_for(std::chrono::microseconds(random() % 1500));
                ++aimed;
            }
            run.Kill(SIGKILL);
            run.Wait();
        }
        // Whole as the kill left it: no damaged message, none half there.
        PosixFileSystem posix;
        const JamReading left = ReadJamBase(posix, board.Area());
        ASSERT_EQ(left.skipped, 0u) << "round " << rounds.done();
        ASSERT_EQ(left.problem, "");
        const bool posted = left.messages.size() > messagesBefore;
        if (!posted && fs::file_size(jdt) > textBefore) ++orphans;
        RunResult next = board.Run();
        ASSERT_EQ(next.exitCode, 0) << next.out << next.err;
        if (next.out.find("1 call was in the base already") != std::string::npos) ++foundInBase;
        ASSERT_EQ(board.Aliases(), AliasesOf(0, static_cast<int>(calls.size()))) << "round " << rounds.done();
    }
    std::set<std::string> ids;
    for (const PostedMessage& m : board.Posted()) ids.insert(m.msgId);
    EXPECT_EQ(ids.size(), calls.size());
    std::cout << rounds.done() << " kills, " << aimed << " aimed at the post; " << foundInBase
              << " left a message in the base that was not remembered yet, " << orphans
              << " left text past the end that nothing points to\n";
    EXPECT_GE(rounds.done(), 100);
    EXPECT_GT(foundInBase + orphans, 0) << "the kills must hit posts";
}

}  // namespace
}  // namespace vd::test
