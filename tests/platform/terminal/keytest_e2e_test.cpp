// vdkeytest in a real terminal (tmux): the codes of real key presses, and
// the terminal given back as it was found however the program ends.

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/support/tmux_session.h"

namespace vd::test {
namespace {

// vdkeytest in dir; with gate it waits for a file named go first.
std::string Script(const TempDir& dir, const std::string& args = "", bool gate = false) {
    return ProgramScript(dir, "vdkeytest", args, gate ? "while [ ! -e go ]; do sleep 0.02; done\n" : "");
}

struct Logged {
    int code = -1;
    int extended = -1;
    std::string name;
};

// The log line of key number n on the screen, if it is there yet.
std::optional<Logged> FindLine(const std::string& screen, int n) {
    std::istringstream lines(screen);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        int number = 0;
        Logged logged;
        if (!(fields >> number >> logged.code >> logged.extended) || number != n) continue;
        std::getline(fields >> std::ws, logged.name);
        return logged;
    }
    return std::nullopt;
}

// The modes a terminal is in when no full-screen program runs.
void ExpectTerminalGivenBack(const TmuxSession& tmux) {
    EXPECT_EQ(tmux.Format("#{alternate_on}"), "0") << "still on the alternate screen";
    EXPECT_EQ(tmux.Format("#{cursor_flag}"), "1") << "cursor hidden";
    EXPECT_EQ(tmux.Format("#{mouse_any_flag}#{mouse_button_flag}#{mouse_standard_flag}#{mouse_sgr_flag}"), "0000")
        << "mouse reporting left on";
    EXPECT_EQ(tmux.Format("#{keypad_cursor_flag}#{keypad_flag}"), "00");
}

TmuxSession::Options Terminal(const std::string& term = "tmux-256color", int columns = 80, int rows = 25) {
    TmuxSession::Options options;
    options.term = term;
    options.columns = columns;
    options.rows = rows;
    return options;
}

struct KeyPress {
    std::vector<std::string> keys;  // tmux key names, or
    std::string bytes;              // raw input bytes
    int code;
    int extended;
    bool settle = false;            // wait until shown before the next (an Esc would join the next key)
};

class KeyTestInTerminal : public ::testing::TestWithParam<const char*> {};

// Keys are typed without waiting for each to show, as a fast typist would;
// the list that vdkeytest prints at its end is checked afterwards.
TEST_P(KeyTestInTerminal, ShowsTheCodesOfRealKeys) {
    SKIP_WITHOUT_TMUX();
    TempDir dir;
    TmuxSession tmux(Script(dir), Terminal(GetParam()));
    ASSERT_TRUE(tmux.WaitForText("Esc twice in a row quits")) << tmux.Screen();
    ASSERT_TRUE(tmux.WaitForText("Mouse: reported by this terminal")) << tmux.Screen();

    const std::vector<KeyPress> presses = {
        {{"Up"}, "", 200, 1},        {{"Down"}, "", 208, 1},      {{"Home"}, "", 199, 1},     {{"End"}, "", 207, 1},
        {{"PageUp"}, "", 201, 1},    {{"PageDown"}, "", 209, 1},  {{"IC"}, "", 210, 1},       {{"DC"}, "", 211, 1},
        {{"F1"}, "", 187, 1},        {{"F10"}, "", 196, 1},       {{"BTab"}, "", 143, 1},     {{"C-Right"}, "", 244, 1},
        {{"C-Left"}, "", 243, 1},    {{"M-e"}, "", 146, 1},       {{"M-d"}, "", 160, 1},      {{"Escape"}, "", 27, 0, true},
        {{"Enter"}, "", 13, 0},      {{"Tab"}, "", 9, 0},         {{"BSpace"}, "", 8, 0},     {{}, "ü", 129, 0},
        {{"Left"}, "", 203, 1},      {{"Right"}, "", 205, 1},     {{"S-F1"}, "", 212, 1},     {{"C-F1"}, "", 222, 1},
        {{"M-F10"}, "", 241, 1},     {{"M-9"}, "", 134, 1},       {{"M-8"}, "", 255, 1},      {{"C-PageUp"}, "", 138, 1},
        {{"C-Home"}, "", 247, 1},    {{"C-End"}, "", 245, 1},     {{"C-a"}, "", 1, 0},        {{}, "ßÄ", 225, 0},
        {{}, "", 142, 0},            // the second character of the same paste
        {{"C-Space", "x"}, "", 'x', 0},  // Ctrl-2 is dropped
        {{"F11"}, "", 139, 1},       {{"F12"}, "", 140, 1},       // as an enhanced keyboard gives them
        {{}, "\x1b[<0;41;13M\x1b[<0;41;13m", 133, 1, true},  // a left click
        {{}, "\x1b[<35;41;10M", 128, 1, true},                 // the pointer three rows up
        {{}, "\x1b[<2;41;10M\x1b[<2;41;10m", 132, 1, true},   // a right click
        {{"Escape"}, "", 27, 0, true},
        {{"Escape"}, "", 27, 0},     // the second Esc in a row ends the program
    };
    int n = 0;
    for (const KeyPress& press : presses) {
        ++n;
        if (!press.keys.empty()) tmux.SendKeys(press.keys);
        if (!press.bytes.empty()) {
            if (press.bytes[0] == '\x1b')
                tmux.SendBytes(press.bytes);
            else
                tmux.SendLiteral(press.bytes);
        }
        if (press.settle) {
            ASSERT_TRUE(tmux.WaitFor([n](const std::string& screen) { return FindLine(screen, n).has_value(); }))
                << "key " << n << "\n" << tmux.Screen();
        }
        if (n == 20) {
            // The screen's colours: the title black on light grey, the log on blue.
            const std::string colours = tmux.ScreenWithColours();
            EXPECT_NE(colours.find("\x1b[30m\x1b[47m VDKEYTEST"), std::string::npos) << colours;
            EXPECT_NE(colours.find("\x1b[44m"), std::string::npos) << colours;
        }
    }
    ASSERT_TRUE(tmux.WaitForText("END rc=")) << tmux.Screen();
    const std::string history = tmux.History();
    EXPECT_NE(history.find("END rc=0 stty=same"), std::string::npos) << history;
    n = 0;
    for (const KeyPress& press : presses) {
        ++n;
        SCOPED_TRACE(testing::Message() << "key " << n << " expected code " << press.code);
        const std::optional<Logged> logged = FindLine(history, n);
        ASSERT_TRUE(logged) << history;
        EXPECT_EQ(logged->code, press.code) << logged->name;
        EXPECT_EQ(logged->extended, press.extended) << logged->name;
    }
    EXPECT_FALSE(FindLine(history, n + 1)) << "a dropped key made a line of its own";
    EXPECT_NE(history.find("    1    200         1      Up"), std::string::npos) << history;
    ExpectTerminalGivenBack(tmux);
}

INSTANTIATE_TEST_SUITE_P(Terminals, KeyTestInTerminal, ::testing::Values("tmux-256color", "screen", "xterm-256color"),
                         [](const auto& p) {
                             std::string name = p.param;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

// vdkeytest in a terminal with ESCDELAY set, its start awaited.
struct KeyTestWithEscDelay {
    explicit KeyTestWithEscDelay(const std::string& milliseconds) : tmux(Script(dir), Options(milliseconds)) {
        started = tmux.WaitForText("Esc twice in a row quits");
    }
    static TmuxSession::Options Options(const std::string& milliseconds) {
        TmuxSession::Options options = Terminal();
        options.env["ESCDELAY"] = milliseconds;
        return options;
    }
    // Key number n as logged, once it is there.
    std::optional<Logged> Line(int n) {
        std::optional<Logged> logged;
        tmux.WaitFor([&](const std::string& screen) { return (logged = FindLine(screen, n)).has_value(); });
        return logged;
    }

    TempDir dir;
    TmuxSession tmux;
    bool started = false;
};

// A lone Esc is decided by the escape delay alone, with no key after it.
// How long that delay is comes from ESCDELAY, which each test sets, so no
// verdict here depends on how fast the machine is: a load only makes the
// test's own pauses longer, which cannot turn a minute into a second.
TEST(KeyTestInTerminal, EscAnswersAtOnce) {
    SKIP_WITHOUT_TMUX();
    KeyTestWithEscDelay keytest("25");
    ASSERT_TRUE(keytest.started) << keytest.tmux.Screen();
    keytest.tmux.SendKeys({"Escape"});
    const std::optional<Logged> logged = keytest.Line(1);
    ASSERT_TRUE(logged) << "no key follows the Esc: only the delay can decide it\n" << keytest.tmux.Screen();
    EXPECT_EQ(logged->code, 27);
    EXPECT_EQ(logged->extended, 0);
}

// With ESCDELAY at a minute, an Esc and a key a second and a half later are
// still one key, where a terminal library's fixed delay of a second would
// have taken the Esc alone; a sequence split as a slow link splits it is
// one key too.
TEST(KeyTestInTerminal, TheEscapeDelayFollowsEscdelay) {
    SKIP_WITHOUT_TMUX();
    KeyTestWithEscDelay keytest("60000");
    ASSERT_TRUE(keytest.started) << keytest.tmux.Screen();
    keytest.tmux.SendKeys({"Escape"});
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    keytest.tmux.SendLiteral("x");
    std::optional<Logged> logged = keytest.Line(1);
    ASSERT_TRUE(logged) << keytest.tmux.Screen();
    EXPECT_EQ(logged->code, 173) << logged->name;  // Alt-X
    EXPECT_EQ(logged->extended, 1);
    keytest.tmux.SendBytes("\x1b");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    keytest.tmux.SendBytes("[B");
    logged = keytest.Line(2);
    ASSERT_TRUE(logged) << keytest.tmux.Screen();
    EXPECT_EQ(logged->code, 208) << logged->name;  // Down
    keytest.tmux.SendKeys({"C-c"});
    ASSERT_TRUE(keytest.tmux.WaitForText("END rc=255 stty=same")) << keytest.tmux.Screen();
}

struct Ending {
    const char* name;
    int signal;  // 0: Ctrl-C typed
    int exitCode;
};

class KeyTestEnding : public ::testing::TestWithParam<Ending> {};

// Reads the pid of the program that the pane's shell runs.
int ChildOf(int pid) {
    std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    int child = 0;
    children >> child;
    return child;
}

TEST_P(KeyTestEnding, LeavesTheTerminalAsItWasFound) {
    SKIP_WITHOUT_TMUX();
    const Ending& ending = GetParam();
    TempDir dir;
    TmuxSession tmux(Script(dir), Terminal());
    ASSERT_TRUE(tmux.WaitForText("Esc twice in a row quits"));
    EXPECT_EQ(tmux.Format("#{alternate_on}#{mouse_any_flag}#{mouse_sgr_flag}"), "111")
        << "the program should have taken the terminal over";
    tmux.SendKeys({"Up"});
    ASSERT_TRUE(tmux.WaitForText("Up"));
    if (ending.signal == 0) {
        tmux.SendKeys({"C-c"});
    } else {
        const int child = ChildOf(tmux.PanePid());
        ASSERT_GT(child, 0);
        ASSERT_EQ(kill(child, ending.signal), 0);
    }
    ASSERT_TRUE(tmux.WaitForText("END rc=")) << tmux.Screen();
    const std::string screen = tmux.Screen();
    EXPECT_NE(screen.find("END rc=" + std::to_string(ending.exitCode) + " stty=same"), std::string::npos) << screen;
    if (ending.signal == 0) {
        EXPECT_NE(screen.find("^C\nEND"), std::string::npos) << screen;
    }
    ExpectTerminalGivenBack(tmux);
}

INSTANTIATE_TEST_SUITE_P(Endings, KeyTestEnding,
                         ::testing::Values(Ending{"CtrlC", 0, 255}, Ending{"Sigterm", SIGTERM, 128 + SIGTERM},
                                           Ending{"Sighup", SIGHUP, 128 + SIGHUP}, Ending{"Sigint", SIGINT, 255},
                                           Ending{"Crash", SIGSEGV, 128 + SIGSEGV}, Ending{"Abort", SIGABRT, 128 + SIGABRT}),
                         [](const auto& p) { return std::string(p.param.name); });

// The cursor's shape goes by the terminal's cursor-style control: underline
// for insert, block for overwrite, and the terminal's own style at the end.
TEST(KeyTestInTerminal, CursorShapes) {
    SKIP_WITHOUT_TMUX();
    TempDir dir;
    TmuxSession tmux(Script(dir, "", true), Terminal());
    tmux.RecordOutput(dir / "output");
    WriteFile(dir / "go", "");
    ASSERT_TRUE(tmux.WaitForText("Esc twice in a row quits"));
    tmux.SendKeys({"IC"});
    ASSERT_TRUE(tmux.WaitFor([](const std::string& screen) { return FindLine(screen, 1).has_value(); }));
    tmux.SendKeys({"IC"});
    ASSERT_TRUE(tmux.WaitFor([](const std::string& screen) { return FindLine(screen, 2).has_value(); }));
    EXPECT_EQ(tmux.Format("#{cursor_flag} #{cursor_x} #{cursor_y}"), "1 1 24");
    tmux.SendKeys({"Escape"});
    ASSERT_TRUE(tmux.WaitFor([](const std::string& screen) { return FindLine(screen, 3).has_value(); }));
    tmux.SendKeys({"Escape"});
    ASSERT_TRUE(tmux.WaitForText("END rc=0"));
    const std::string output = ReadFile(dir / "output");
    const size_t underline = output.find("\x1b[3 q");
    const size_t block = output.find("\x1b[1 q");
    const size_t underlineAgain = output.find("\x1b[3 q", underline + 1);
    const size_t reset = output.find("\x1b[0 q");
    ASSERT_NE(underline, std::string::npos);
    ASSERT_NE(block, std::string::npos);
    ASSERT_NE(underlineAgain, std::string::npos);
    ASSERT_NE(reset, std::string::npos);
    EXPECT_LT(underline, block);
    EXPECT_LT(block, underlineAgain);
    EXPECT_LT(underlineAgain, reset);
}

TEST(KeyTestInTerminal, RefusesATerminalSmallerThan80By25) {
    SKIP_WITHOUT_TMUX();
    TempDir dir;
    TmuxSession tmux(Script(dir), Terminal("tmux-256color", 70, 20));
    ASSERT_TRUE(tmux.WaitForText("END rc=")) << tmux.Screen();
    const std::string screen = tmux.Screen();
    EXPECT_NE(screen.find("VDKEYTEST needs a terminal of at least 80 x 25 characters"), std::string::npos) << screen;
    EXPECT_NE(screen.find("has 70 x 20."), std::string::npos) << screen;
    EXPECT_NE(screen.find("END rc=1 stty=same"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("VDKEYTEST -"), std::string::npos) << "nothing is drawn";
    ExpectTerminalGivenBack(tmux);
}

TEST(KeyTestInTerminal, WithoutMouseReports) {
    SKIP_WITHOUT_TMUX();
    TempDir dir;
    TmuxSession tmux(Script(dir, "--no-mouse"), Terminal());
    ASSERT_TRUE(tmux.WaitForText("Mouse: not reported by this terminal"));
    EXPECT_EQ(tmux.Format("#{mouse_any_flag}#{mouse_sgr_flag}"), "00");
    tmux.SendBytes("\x1b[<0;41;13M");
    tmux.SendKeys({"q"});
    std::optional<Logged> logged;
    ASSERT_TRUE(tmux.WaitFor([&](const std::string& screen) { return (logged = FindLine(screen, 1)).has_value(); }));
    EXPECT_EQ(logged->code, 'q') << "a mouse report is not a key";
}

TEST(KeyTest, UsageAndRefusalWithoutATerminal) {
    RunOptions helpOptions;
    helpOptions.args = {"--help"};
    RunResult help = test::Run("vdkeytest", helpOptions);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("Usage: vdkeytest"), std::string::npos);
    EXPECT_NE(help.out.find("Esc twice in a row to quit"), std::string::npos);

    RunResult piped = test::Run("vdkeytest", RunOptions{});
    EXPECT_EQ(piped.exitCode, 1);
    EXPECT_NE(piped.out.find("must be run in a terminal"), std::string::npos) << piped.out;

    RunOptions wrongOptions;
    wrongOptions.args = {"--bogus"};
    RunResult wrong = test::Run("vdkeytest", wrongOptions);
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_NE(wrong.err.find("unknown argument"), std::string::npos);
}

}  // namespace
}  // namespace vd::test
