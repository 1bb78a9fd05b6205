// vdconfig's long options and its refusal without a terminal: the real
// program, with pipes for its standard streams or in a real terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/support/tmux_session.h"

namespace vd {
namespace {

namespace fs = std::filesystem;
using test::RunOptions;
using test::RunResult;
using test::TempDir;

RunResult RunVdconfig(const fs::path& dir, const std::vector<std::string>& args) {
    RunOptions options;
    options.cwd = dir;
    options.args = args;
    return test::Run("vdconfig", options);
}

bool IsEmpty(const fs::path& dir) { return fs::directory_iterator(dir) == fs::directory_iterator(); }

TEST(VdconfigCommandLine, HelpAndVersionNeedNoTerminalAndCreateNothing) {
    TempDir dir;
    RunResult help = RunVdconfig(dir.path(), {"--help"});
    EXPECT_EQ(help.exitCode, 0) << help.err;
    EXPECT_EQ(help.out.rfind("Usage: vdconfig [OPTION]...\n", 0), 0u) << help.out;
    for (const char* text : {"\n  --help ", "\n  --version ", "\n  --user NAME ", "\n  1 ", "\n  10 ", "\n  64 ", "\n  75 ",
                             "\n  255 "})
        EXPECT_NE(help.out.find(text), std::string::npos) << text << "\n" << help.out;
    EXPECT_EQ(help.err, "");

    RunResult version = RunVdconfig(dir.path(), {"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "vdconfig 0.40\n");
    EXPECT_EQ(version.err, "");
    EXPECT_TRUE(IsEmpty(dir.path())) << "no VARDO.CFG may be created";
}

TEST(VdconfigCommandLine, AnUnknownLongOptionIsRefusedWith64) {
    TempDir dir;
    // --quiet belongs to vardo and vdconv only.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--quiet"},
                                                 std::vector<std::string>{"--help", "--bogus"},
                                                 std::vector<std::string>{"--version=1"}}) {
        RunResult run = RunVdconfig(dir.path(), args);
        EXPECT_EQ(run.exitCode, 64) << args.front();
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("vdconfig: unknown option '", 0), 0u) << run.err;
        EXPECT_NE(run.err.find("Try 'vdconfig --help'"), std::string::npos) << run.err;
    }
    EXPECT_TRUE(IsEmpty(dir.path()));
}

// Without a terminal vdconfig cannot run: an error, on standard error, so
// that a cron job's mail or a log shows it. Other parameters are ignored,
// as they always were.
TEST(VdconfigCommandLine, WithoutATerminalTheRefusalGoesToStandardError) {
    TempDir dir;
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"-x", "file"}}) {
        RunResult run = RunVdconfig(dir.path(), args);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "\xE2\x96\xA0 VDCONFIG must be run in a terminal.\n");
    }
    EXPECT_TRUE(IsEmpty(dir.path()));
}

// The text configuration of release 0.31 is found before the terminal is
// even looked at, and left as it is.
TEST(VdconfigCommandLine, TheOldTextConfigurationIsLeftAlone) {
    TempDir dir;
    const std::string text = "C:\\EZY\r\nC:\\EZY\\TXT\r\n";
    test::WriteFile(dir / "VARDO.CFG", text);
    RunResult run = RunVdconfig(dir.path(), {});
    EXPECT_EQ(run.exitCode, 65);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "VARDO.CFG is a text configuration of release 0.31: convert it with vdconv\n");
    EXPECT_EQ(test::ReadFile(dir / "VARDO.CFG"), text);

    RunResult help = RunVdconfig(dir.path(), {"--help"});
    EXPECT_NE(help.out.find("\n  65 "), std::string::npos) << help.out;
}

// In a terminal too, a refused option takes nothing over and creates nothing.
TEST(VdconfigCommandLine, InATerminalAnUnknownOptionStartsNoForm) {
    SKIP_WITHOUT_TMUX();
    TempDir dir;
    test::TmuxSession tmux("cd '" + dir.path().string() + "' && '" + test::ProgramPath("vdconfig").string() +
                               "' --bogus; echo exit=$?",
                           {});
    ASSERT_TRUE(tmux.WaitForText("exit=")) << tmux.Screen();
    const std::string screen = tmux.History();
    EXPECT_NE(screen.find("vdconfig: unknown option '--bogus'\n"), std::string::npos) << screen;
    EXPECT_NE(screen.find("exit=64"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("CONFIGURATION PROGRAM"), std::string::npos) << screen;
    EXPECT_TRUE(IsEmpty(dir.path()));
}

}  // namespace
}  // namespace vd
