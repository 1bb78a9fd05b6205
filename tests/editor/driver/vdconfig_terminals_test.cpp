// vdconfig on the terminals a user meets besides an 80 x 25 xterm: 24 rows,
// terminals without an alternate screen or without cursor addressing,
// pastes, job control, windows resized while editing, and a locale that is
// not UTF-8.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <clocale>
#include <fstream>
#include <locale.h>
#include <sstream>
#include <thread>

#include "config_record.h"
#include "test_support.h"
#include "tmux_pane.h"
#include "tmux_session.h"

namespace vd::test {
namespace {

namespace fs = std::filesystem;

const std::string kDot = "\xC2\xB7";         // the fill character 250
const std::string kSquare = "\xE2\x96\xA0";  // 254
const std::string kTitle = " VARDO 0.40 FOR EZYCOM 1.02  -  CONFIGURATION PROGRAM                           ";
const std::string kKeyBar = " MOVE WITH [UP] AND [DOWN], SAVE & EXIT WITH [F10], ABORT WITH [ESCAPE]         ";

#define SKIP_WITHOUT_TMUX() \
    if (TmuxSession::TmuxPath().empty()) GTEST_SKIP() << "tmux is not installed"

std::string Dots(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += kDot;
    return out;
}

std::string DefaultsBytes() {
    const auto bytes = ConfigRecord::Defaults().Encode();
    return std::string(bytes.begin(), bytes.end());
}

// Rows of the screen (from 1), without colours.
std::string RowOf(const std::string& screen, int row) {
    std::istringstream lines(screen);
    std::string line;
    for (int r = 1; std::getline(lines, line); ++r)
        if (r == row) return line;
    return {};
}

TmuxSession::Options Window(int columns, int rows, const std::string& term = "tmux-256color") {
    TmuxSession::Options options;
    options.columns = columns;
    options.rows = rows;
    options.term = term;
    return options;
}

// vdconfig in dir, from a script that keeps its standard error apart and
// reports the exit code and whether the terminal modes came back unchanged.
std::string Script(const TempDir& dir, const std::string& before = "") {
    const std::string script =
        "cd '" + dir.path().string() + "'\n" + before +
        "stty -g > .before\n"
        "'" + ProgramPath("vdconfig").string() + "' 2> .stderr\n"
        "rc=$?\n"
        "stty -g > .after\n"
        "if cmp -s .before .after; then s=same; else s=changed; fi\n"
        "echo \"END rc=$rc stty=$s\"\n"
        "exec sleep 600\n";
    WriteFile(dir / ".run.sh", script);
    return "sh '" + (dir / ".run.sh").string() + "'";
}

// capture-pane drops the blanks at the end of a row.
bool FormShown(const std::string& screen) { return screen.find(" MOVE WITH [UP] AND [DOWN]") != std::string::npos; }

// The screen's text without line ends or blanks, for messages that wrap.
std::string Squeezed(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != '\n' && c != ' ') out += c;
    return out;
}

void ExpectTerminalGivenBack(const TmuxSession& tmux) {
    EXPECT_EQ(tmux.Format("#{alternate_on}"), "0") << "still on the alternate screen";
    EXPECT_EQ(tmux.Format("#{cursor_flag}"), "1") << "cursor hidden";
    EXPECT_EQ(tmux.Format("#{mouse_any_flag}#{mouse_button_flag}#{mouse_standard_flag}#{mouse_sgr_flag}"), "0000")
        << "mouse reporting left on";
    EXPECT_EQ(tmux.Format("#{keypad_cursor_flag}#{keypad_flag}"), "00");
}

TEST(VdconfigOn24Rows, TheBlankSecondRowIsLeftOutAndClicksAndSavingWork) {
    SKIP_WITHOUT_TMUX();
    TempDir dir;
    WriteFile(dir / "VARDO.CFG", DefaultsBytes());
    TmuxSession tmux(Script(dir), Window(80, 24));
    ASSERT_TRUE(tmux.WaitFor(FormShown)) << tmux.Screen();
    const PaneScreen s = ParseCapture(tmux.ScreenWithColours());
    EXPECT_EQ(s.Row(1), kTitle);
    EXPECT_EQ(s.Text(4, 2, 73), "   Ezycom Path C:\\EZY" + Dots(52));
    EXPECT_EQ(s.Text(4, 7, 17), "  # of Callers 10");
    EXPECT_EQ(s.Text(4, 19, 17), "     Colour 12 1" + kDot);
    EXPECT_EQ(s.Text(1, 23, 51), " The path where the Ezycom system files are stored ");
    EXPECT_EQ(s.Row(24), kKeyBar);
    EXPECT_EQ(s.At(19, 2).fg, 14);  // the field being edited
    EXPECT_EQ(s.At(19, 2).bg, 1);
    EXPECT_EQ(s.At(1, 2).bg, 1);    // the form's blue from the first row after the title
    EXPECT_EQ(s.At(1, 23).bg, 1);   // to the help row
    EXPECT_EQ(s.At(2, 23).fg, 11);
    EXPECT_EQ(s.At(40, 24).bg, 7);
    EXPECT_EQ(tmux.Format("#{cursor_x},#{cursor_y}"), "24,1");  // after C:\EZY on the first field's row

    // A left click is the next field.
    tmux.SendBytes("\x1b[<0;30;3M\x1b[<0;30;3m");
    ASSERT_TRUE(tmux.WaitForText("The path where the *.ASC text files are stored")) << tmux.Screen();
    EXPECT_EQ(tmux.Format("#{cursor_y}"), "2");  // the second field's row (4 on the PC screen)
    tmux.SendKeys({"End"});
    tmux.SendLiteral("X");
    ASSERT_TRUE(tmux.WaitForText("Ascii Path C:\\EZY\\TXTX")) << tmux.Screen();
    tmux.SendKeys({"F10"});
    ASSERT_TRUE(tmux.WaitForText("END rc=")) << tmux.Screen();
    const std::string screen = tmux.Screen();
    EXPECT_NE(screen.find("END rc=0 stty=same"), std::string::npos) << screen;
    EXPECT_EQ(RowOf(screen, 1), kSquare + " Saving configuration...") << screen;
    ExpectTerminalGivenBack(tmux);
    std::string want = DefaultsBytes();
    want[ConfigRecord::kAsciiPathAt] = 11;
    want[ConfigRecord::kAsciiPathAt + 11] = 'X';
    EXPECT_EQ(ReadFile(dir / "VARDO.CFG"), want);
}

TEST(VdconfigOn24Rows, SmallerTerminalsAreRefusedNamingBothSizes) {
    SKIP_WITHOUT_TMUX();
    for (const auto& [columns, rows] : {std::pair{80, 23}, std::pair{79, 24}}) {
        TempDir dir;
        TmuxSession tmux(Script(dir), Window(columns, rows));
        ASSERT_TRUE(tmux.WaitForText("END rc=")) << tmux.Screen();
        const std::string screen = tmux.Screen();
        EXPECT_NE(Squeezed(screen).find(Squeezed("needs a terminal of at least 80 x 25 characters or 80 x 24; this one has " +
                                                  std::to_string(columns) + " x " + std::to_string(rows) + ".")),
                  std::string::npos)
            << screen;
        EXPECT_NE(screen.find("END rc=1 stty=same"), std::string::npos) << screen;
        EXPECT_FALSE(fs::exists(dir / "VARDO.CFG")) << "refused before the configuration is touched";
    }
}

// A terminal that can neither place the cursor nor clear the screen is
// refused before anything is drawn, read or created.
TEST(VdconfigTerminalTypes, DumbAndUnknownTerminalsAreRefusedOnStandardError) {
    SKIP_WITHOUT_TMUX();
    const std::pair<const char*, const char*> cases[] = {
        {"dumb", "VDCONFIG cannot draw its screen on the terminal type 'dumb': it cannot place the cursor or clear the screen.\n"},
        {"no-such-terminal", "VDCONFIG cannot use the terminal type 'no-such-terminal': it is not known here.\n"},
    };
    for (const auto& [term, message] : cases) {
        SCOPED_TRACE(term);
        TempDir dir;
        WriteFile(dir / ".run.sh", "cd '" + dir.path().string() + "'\n"
                                   "TERM=" + term + " '" + ProgramPath("vdconfig").string() + "' 2> .stderr\n"
                                   "echo \"END rc=$?\"\n"
                                   "exec sleep 600\n");
        TmuxSession tmux("sh '" + (dir / ".run.sh").string() + "'", Window(80, 25));
        ASSERT_TRUE(tmux.WaitForText("END rc=")) << tmux.Screen();
        EXPECT_EQ(RowOf(tmux.Screen(), 1), "END rc=1") << "nothing drawn\n" << tmux.Screen();
        EXPECT_EQ(ReadFile(dir / ".stderr"), kSquare + " " + message);
        EXPECT_FALSE(fs::exists(dir / "VARDO.CFG")) << "nothing read or created";
        ExpectTerminalGivenBack(tmux);
    }
}

// Without an alternate screen the form would stay under the closing lines:
// the screen is cleared first, as it is everywhere.
TEST(VdconfigTerminalTypes, TerminalsWithoutAnAlternateScreenEndOnACleanScreen) {
    SKIP_WITHOUT_TMUX();
    for (const char* term : {"vt100", "linux", "tmux-256color"}) {
        SCOPED_TRACE(term);
        TempDir dir;
        WriteFile(dir / "VARDO.CFG", DefaultsBytes());
        TmuxSession tmux(Script(dir, "echo 'earlier output'\n"), Window(80, 25, term));
        ASSERT_TRUE(tmux.WaitFor(FormShown)) << tmux.Screen();
        tmux.SendKeys({"Escape"});
        ASSERT_TRUE(tmux.WaitForText("END rc=")) << tmux.Screen();
        const std::string screen = tmux.Screen();
        EXPECT_EQ(RowOf(screen, 1), kSquare + " Escape pressed - Aborting.") << screen;
        EXPECT_EQ(RowOf(screen, 5), kSquare + " VDCONFIG finished.") << screen;
        EXPECT_EQ(RowOf(screen, 6), "END rc=0 stty=same") << screen;
        for (const char* gone : {"Ezycom Path", "MOVE WITH", "earlier output"})
            EXPECT_EQ(screen.find(gone), std::string::npos) << gone << "\n" << screen;
        ExpectTerminalGivenBack(tmux);
    }
}

}  // namespace
}  // namespace vd::test
