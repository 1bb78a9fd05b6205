// The generator's console on a terminal and redirected.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "generator/console.h"
#include "tests/support/bbs_fixture.h"
#include "tests/support/tmux_session.h"

namespace vd {
namespace {

// The seven Progress calls give four writes, since a repeated percentage adds nothing. Each write
// first moves the cursor to column 20; the phase text fills 18 columns, so one blank stays between
// them. ClearRow returns to column one and erases the row, while ReturnToColumnOne emits a bare
// carriage return and lets the next text cover the old. Byte 0xFE comes out as the UTF-8 square.
TEST(Console, OnATerminalPhasesReplaceEachOtherAndProgressIsWrittenOnlyWhenItChanges) {
    std::ostringstream out;
    Console console(out, true);
    console.InPlace("\xFE Reading userbase");
    for (int p : {0, 0, 33, 33, 66, 100, 100}) console.Progress(p);
    console.ClearRow();
    console.InPlace("\xFE Writing text files");
    console.ReturnToColumnOne();
    console.Line("\xFE Processing successful - Vardo finished");
    EXPECT_EQ(out.str(),
              "\xE2\x96\xA0 Reading userbase\x1b[20G(  0%)\x1b[20G( 33%)\x1b[20G( 66%)\x1b[20G(100%)\r\x1b[K"
              "\xE2\x96\xA0 Writing text files\r\xE2\x96\xA0 Processing successful - Vardo finished\n");
}

// With the terminal flag false, ClearScreen and Progress leave no trace in the output, and neither
// row call adds an empty line between phases.
TEST(Console, RedirectedEachPhaseIsOnePlainLine) {
    std::ostringstream out;
    Console console(out, false);
    console.ClearScreen();
    console.InPlace("\xFE Reading userbase");
    console.Progress(50);
    console.ClearRow();
    console.InPlace("\xFE Writing text files");
    console.ReturnToColumnOne();
    console.Line("\xFE Processing successful - Vardo finished");
    EXPECT_EQ(out.str(),
              "\xE2\x96\xA0 Reading userbase\n\xE2\x96\xA0 Writing text files\n"
              "\xE2\x96\xA0 Processing successful - Vardo finished\n");
}

TEST(Console, ARunOnARealTerminalEndsWithTheBannerAndTwoLines) {
    SKIP_WITHOUT_TMUX();
    test::BbsFixture bbs(test::FixtureText("three"));
    test::TmuxSession::Options options;
    options.cwd = bbs.root();
    // The shell echoes the exit status as the text to wait for, and the sleep keeps the session
    // alive while the screen is read.
    test::TmuxSession tmux("'" + test::ProgramPath("vardo").string() + "'; echo exit=$?; sleep 60", options);
    tmux.WaitForText("exit=", std::chrono::seconds(5));
    const std::string screen = tmux.Screen();
    // Six characters cover "exit=" and the first digit of the status.
    EXPECT_EQ(screen.substr(0, screen.find("exit=") + 6),
              "\xE2\x96\xA0 Vardo 0.40 - Last callers bulletin generator for Ezycom V1.02\n"
              "\xE2\x96\xA0 Writes LASTCALL.ASC, LASTCALL.ANS and LASTCALL.AVT\n"
              "\xE2\x96\xA0 Run with -? for the command line parameters\n"
              "\xE2\x96\xA0 Using real names\n"
              "\xE2\x96\xA0 Processing successful - Vardo finished\n"
              "exit=0");
}

}  // namespace
}  // namespace vd
