// vardo's long options, a quiet run, errors on standard error and a
// console that goes away: the real program on a small BBS.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/bbs_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/tmux_session.h"

namespace vd {
namespace {

namespace fs = std::filesystem;
using test::BbsFixture;
using test::FixtureText;
using test::RunOptions;
using test::RunResult;

// The bytes are U+25A0 in UTF-8, spelled out so that the constant does not depend on the encoding
// of the source.
const std::string kSquare = "\xE2\x96\xA0";
// Without a line end, because the banner goes on after this text: the pipeline test appends " for
// Ezycom V1.02". The release is also written out in the tests of --version, so a new release
// changes those as well.
const std::string kBannerStart = kSquare + " Vardo 0.40 - Last callers bulletin generator";
// Paths relative to the root of the BBS. Both functions below build their maps from this list, so
// the maps have the same keys and a comparison comes down to the bytes of the files.
const std::vector<std::string> kBulletins = {"txt/LASTCALL.ASC", "txt/LASTCALL.ANS", "txt/LASTCALL.AVT"};

// The bulletins of an ordinary run with the same switches on the same BBS.
std::map<std::string, std::string> BulletinsOfAnOrdinaryRun(const std::vector<std::string>& switches) {
    // A fresh BBS from the same text, so whatever the calling test did to its own BBS cannot leak
    // into the expected bulletins.
    BbsFixture bbs(FixtureText("three"));
    RunResult run = bbs.RunVardo(switches);
    // EXPECT and not ASSERT: the fatal assertions of gtest return without a value, which does not
    // compile in a function that returns a map.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::map<std::string, std::string> bulletins;
    for (const std::string& name : kBulletins) bulletins[name] = test::ReadFile(bbs / name);
    return bulletins;
}

// Reads what a run has already left in the caller's BBS and starts nothing itself, so it belongs
// after RunVardo.
std::map<std::string, std::string> Bulletins(const BbsFixture& bbs) {
    std::map<std::string, std::string> bulletins;
    for (const std::string& name : kBulletins) bulletins[name] = test::ReadFile(bbs / name);
    return bulletins;
}

// Adds raw bytes after the existing contents: app keeps what the fixture wrote, and binary
// prevents any translation of line ends. The stream closes on return, so the bytes are in the file
// before the next run starts.
void Append(const BbsFixture& bbs, const std::string& file, const std::string& bytes) {
    std::ofstream out(bbs / file, std::ios::binary | std::ios::app);
    out << bytes;
}

// Parameters that end vardo before it reads or writes anything.
struct ParameterCase {
    // Becomes the last part of the gtest name, so it must be unique in its list and made of ASCII
    // letters, digits or underscores.
    std::string name;
    std::vector<std::string> args;
    int exitCode;
    std::string out;  // how standard output begins; empty: nothing at all
    std::string err;  // how standard error begins; empty: nothing at all
};

// gtest finds this through the namespace of the type and uses it in its messages; without it a
// case would be printed as a dump of its bytes.
void PrintTo(const ParameterCase& c, std::ostream* out) { *out << c.name; }

class VardoParameters : public testing::TestWithParam<ParameterCase> {};

// With VARDO.CFG out of the way, a run that got as far as the configuration would end with 255, as
// the tests of the missing configuration show. Exit codes 0 and 64 therefore prove that the
// parameters were judged first.
TEST_P(VardoParameters, EndTheRunBeforeAnythingIsRead) {
    const ParameterCase& c = GetParam();
    BbsFixture bbs(FixtureText("three"));
    // Nothing is read either: the configuration is not even there.
    fs::rename(bbs / "VARDO.CFG", bbs / "VARDO.SAV");
    // Taken after the rename, so that the rename itself does not count as a change when the
    // snapshots are compared at the end.
    const auto before = bbs.Snapshot();
    RunResult run = bbs.RunVardo(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    // Empty needs a branch of its own: every string begins with the empty string, so the prefix
    // test below would accept any output.
    if (c.out.empty()) {
        EXPECT_EQ(run.out, "");
    } else {
        // rfind with position 0 looks at the start and nowhere else, so it gives 0 when the output
        // begins with the text and npos otherwise.
        EXPECT_EQ(run.out.rfind(c.out, 0), 0u) << run.out;
    }
    if (c.err.empty()) {
        EXPECT_EQ(run.err, "");
    } else {
        EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
        // The hint is looked for anywhere after the message, so a case spells out no more than its
        // own first line.
        EXPECT_NE(run.err.find("Try 'vardo --help'"), std::string::npos) << run.err;
    }
    EXPECT_EQ(bbs.Snapshot(), before);
}

// The day counts 0 and 36501 lie just outside the accepted range of 1 to 36500. The value is given
// both as the next word ("--history-days 0") and after an equals sign ("--history-days=soon"), so
// both ways of reading it lead to the same message.
INSTANTIATE_TEST_SUITE_P(
    Vardo, VardoParameters,
    testing::Values(
        ParameterCase{"Help", {"--help"}, 0, "Usage: vardo [-A] [-Q] [OPTION]...\n", ""},
        ParameterCase{"HelpAmongSwitches", {"-a", "--help", "-Q"}, 0, "Usage: vardo", ""},
        ParameterCase{"Version", {"--version"}, 0, "vardo 0.40\n", ""},
        ParameterCase{"UnknownLongOption", {"--bogus"}, 64, "", "vardo: unknown option '--bogus'\n"},
        // An unknown option wins over everything, the DOS help switch and --help included.
        ParameterCase{"UnknownAfterDosHelp", {"-?", "--aliases"}, 64, "", "vardo: unknown option '--aliases'\n"},
        ParameterCase{"UnknownAfterHelp", {"--help", "--Quiet"}, 64, "", "vardo: unknown option '--Quiet'\n"},
        ParameterCase{"DoubleDash", {"--", "-a"}, 64, "", "vardo: unknown option '--'\n"},
        ParameterCase{"QuietWithAValue", {"--quiet=yes"}, 64, "", "vardo: option '--quiet' takes no value\n"},
        ParameterCase{"HistoryDaysZero", {"--history-days", "0"}, 64, "",
                      "vardo: --history-days: a number of days from 1 to 36500 expected, not \"0\"\n"},
        ParameterCase{"HistoryDaysNotANumber", {"--history", "--history-days=soon"}, 64, "",
                      "vardo: --history-days: a number of days from 1 to 36500 expected, not \"soon\"\n"},
        ParameterCase{"HistoryDaysTooMany", {"--history-days", "36501"}, 64, "",
                      "vardo: --history-days: a number of days from 1 to 36500 expected, not \"36501\"\n"},
        ParameterCase{"ForgetABlankName", {"--forget", "  "}, 64, "", "vardo: --forget: a name is needed\n"},
        ParameterCase{"ForgetWithoutAName", {"--forget"}, 64, "", "vardo: option '--forget' needs a value (NAME)\n"},
        ParameterCase{"ForgetANameThePcCannotWrite", {"--forget", "\xE2\x82\xAC"}, 64, "",
                      "vardo: --forget: the name has \"\xE2\x82\xAC\" (U+20AC), a character the PC character set does not have\n"}),
    [](const testing::TestParamInfo<ParameterCase>& param) { return param.param.name; });

// The Version case above compares the beginning alone; here the whole output must match, so an
// additional line would fail.
TEST(VardoVersion, IsExactlyNameAndRelease) {
    BbsFixture bbs(FixtureText("three"));
    RunResult run = bbs.RunVardo({"--version"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "vardo 0.40\n");
}

TEST(VardoUsage, NamesEveryOptionAndExitCode) {
    BbsFixture bbs(FixtureText("three"));
    RunResult run = bbs.RunVardo({"--help"});
    // Fatal, because after a failed run the loop below would report each missing text and print
    // the output again every time.
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out.find(kBannerStart), std::string::npos) << "--help does nothing else";
    // The line end and two blanks in front demand that an entry starts a row of its own, and the
    // blank behind ends the word: "--html FILE" is not satisfied by the row of --html-terminal,
    // nor an exit code by a number inside a sentence.
    for (const char* text : {"\n  -A, -a ", "\n  -Q, -q ", "\n  -?, /?, ? ", "\n  --quiet ", "\n  --help ",
                             "\n  --version ", "\n  --host-release RELEASE ", "\n  --html FILE ", "\n  --html-terminal FILE ",
                             "\n  --json FILE ", "\n  --text FILE ", "\n  --title TEXT ", "\n  --hide NAME ",
                             "\n  --hide-local ", "\n  --hide-excluded ", "\n  --collapse MINUTES ", "\n  --user NAME ",
                             "\n  --history [FILE] ", "\n  --history-days DAYS ", "\n  --history-bulletin ", "\n  --forget NAME ",
                             "\n  64 ", "\n  65 ", "\n  70 ", "\n  74 ", "\n  75 ", "\n  78 ", "\n  249 ", "\n  255 "})
        EXPECT_NE(run.out.find(text), std::string::npos) << text << "\n" << run.out;
}

class QuietRun : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(QuietRun, WritesTheSameBulletinsAndNothingElse) {
    std::vector<std::string> args = GetParam();
    // Only the long option is taken out for the comparison run. -Q and -q are quick mode, which
    // leaves out the extended statistics, so they must stay: {"-a", "--quiet", "-Q"} is compared
    // with {"-a", "-Q"}.
    std::vector<std::string> switches;
    for (const std::string& arg : args)
        if (arg != "--quiet") switches.push_back(arg);
    BbsFixture bbs(FixtureText("three"));
    RunResult run = bbs.RunVardo(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Bulletins(bbs), BulletinsOfAnOrdinaryRun(switches));
}

INSTANTIATE_TEST_SUITE_P(Vardo, QuietRun,
                         testing::Values(std::vector<std::string>{"--quiet"},
                                         std::vector<std::string>{"-a", "--quiet", "-Q"},
                                         std::vector<std::string>{"--quiet", "-q", "-A"}));

TEST(VardoQuiet, ErrorsStillGoToStandardError) {
    BbsFixture bbs(FixtureText("three"));
    // The 50 extra bytes make the reading of today's callers fail. The number of the runtime error
    // is also the exit code, 100.
    Append(bbs, "ezy/TODAY.BBS", std::string(50, 'x'));
    RunResult run = bbs.RunVardo({"--quiet"});
    EXPECT_EQ(run.exitCode, 100);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("Runtime error 100 at ", 0), 0u) << run.err;

    // The same BBS goes on with its damaged TODAY.BBS. The missing configuration is met first, so
    // the run ends with 255 and not with 100.
    fs::remove(bbs / "VARDO.CFG");
    RunResult missing = bbs.RunVardo({"--quiet"});
    EXPECT_EQ(missing.exitCode, 255);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err.rfind("CONFIG file not found!! Use VDCONFIG to create.\n", 0), 0u) << missing.err;
}

// Long options are taken out first: the DOS help switch is still the
// first of the remaining parameters, and the help it asks for is shown.
TEST(VardoQuiet, TheDosHelpSwitchAfterALongOptionStillShowsTheHelp) {
    BbsFixture bbs(FixtureText("three"));
    RunResult run = bbs.RunVardo({"--quiet", "-?"});
    EXPECT_EQ(run.exitCode, 249);
    // The whole output is compared: the help appears in spite of --quiet, and no banner comes
    // before it.
    EXPECT_EQ(run.out,
              "\nCommand line parameters:\n\n-A  Use aliases instead of real names\n"
              "-Q  Use quick mode, do not read user base\n    (Do not write extended statistics)\n");
}

TEST(VardoErrors, AMissingConfigurationNamesTheDirectoryOnStandardError) {
    BbsFixture bbs(FixtureText("three"));
    fs::remove(bbs / "VARDO.CFG");
    RunResult run = bbs.RunVardo();
    EXPECT_EQ(run.exitCode, 255);
    // The message names the directory with symbolic links resolved, so the expected text goes
    // through fs::canonical; a temporary directory reached through a link would not match
    // otherwise.
    EXPECT_EQ(run.err, "CONFIG file not found!! Use VDCONFIG to create.\nNo VARDO.CFG in " +
                           fs::canonical(bbs.root()).string() +
                           ": run vardo in the directory that holds it, or create it there with vdconfig.\n");
    // The two streams are kept apart: the banner has already gone to standard output when the
    // error is found, and no part of the message may follow it there.
    EXPECT_EQ(run.out.find("CONFIG"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.rfind(kBannerStart, 0), 0u) << run.out;
}

// A configuration missing from a directory whose name is not ASCII: the
// name is shown as the host spells it.
TEST(VardoErrors, TheMissingConfigurationsDirectoryKeepsItsLetters) {
    BbsFixture bbs(FixtureText("three"));
    // The name is "Göteborg" in UTF-8. The directory above it does hold a VARDO.CFG, so the test
    // also shows that vardo does not search upwards from where it is run.
    const fs::path dir = bbs / "G\xC3\xB6teborg";
    fs::create_directory(dir);
    RunOptions options;
    options.cwd = dir;
    RunResult run = test::Run("vardo", options);
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_NE(run.err.find("No VARDO.CFG in " + fs::canonical(dir).string() + ": "), std::string::npos) << run.err;
}

// Words vardo ignores are still ignored, as on DOS: the same bulletins and
// exit code, but a line on standard error says which, once a line.
struct IgnoredCase {
    std::string name;
    std::vector<std::string> args;
    std::vector<std::string> sameAs;  // the parameters of an ordinary run with the same bulletins
    std::string err;                  // exactly
};

void PrintTo(const IgnoredCase& c, std::ostream* out) { *out << c.name; }

// The plain tests further down share this suite name. gtest lists the parameterised ones under
// "Vardo/VardoIgnored", so the two kinds can stand side by side, but a filter on "VardoIgnored.*"
// leaves these cases out.
class VardoIgnored : public testing::TestWithParam<IgnoredCase> {};

TEST_P(VardoIgnored, AreNamedOnStandardErrorAndChangeNothing) {
    const IgnoredCase& c = GetParam();
    BbsFixture bbs(FixtureText("three"));
    RunResult run = bbs.RunVardo(c.args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, c.err);
    EXPECT_NE(run.out.find("Processing successful"), std::string::npos) << run.out;
    EXPECT_EQ(Bulletins(bbs), BulletinsOfAnOrdinaryRun(c.sameAs));
    // Nothing but the three bulletins (and the run's lock file) was written.
    std::vector<std::string> written;
    // Lists the top level of the BBS, where a page.html would turn up if "-html page.html" were
    // obeyed. The order of a directory_iterator is unspecified, hence the sort.
    for (const auto& entry : fs::directory_iterator(bbs.root())) written.push_back(entry.path().filename().string());
    std::sort(written.begin(), written.end());
    // The expected names must stand in byte order to match the sorted list, capitals before small
    // letters.
    EXPECT_EQ(written, (std::vector<std::string>{test::kRunLockFile, "VARDO.CFG", "ezy", "txt", "users"}));
}

// Neighbouring words ignored for the same reason share a line, and an accepted switch between them
// starts a new one: '/A' and '-alias' stand together, while '-?' comes after -Q and gets its own
// line. In the first case the reasons differ, so two adjacent words give two lines.
INSTANTIATE_TEST_SUITE_P(
    Vardo, VardoIgnored,
    testing::Values(
        IgnoredCase{"HtmlWithOneDash", {"-html", "page.html"}, {},
                    "vardo: ignored: '-html' (did you mean --html?)\n"
                    "vardo: ignored: 'page.html' (neither a switch nor an option)\n"},
        IgnoredCase{"TitleOfSeveralWordsUnquoted", {"--title", "The", "Cellar", "BBS", "-a"}, {"--title", "The", "-a"},
                    "vardo: ignored: 'Cellar' 'BBS' (a value of several words needs quotes: --title \"The Cellar BBS\")\n"},
        IgnoredCase{"DosWordsAndALateHelpSwitch", {"-a", "/A", "-alias", "-Q", "-?"}, {"-a", "-Q"},
                    "vardo: ignored: '/A' '-alias' (neither a switch nor an option)\n"
                    "vardo: ignored: '-?' (neither a switch nor an option)\n"},
        IgnoredCase{"QuotedTitleIsNoWarning", {"-a", "--title", "The Cellar BBS", "-q"}, {"-a", "--title", "The Cellar BBS", "-q"},
                    ""}),
    [](const testing::TestParamInfo<IgnoredCase>& param) { return param.param.name; });

TEST(VardoIgnored, WarnedOfInQuietRunsAndNotWhenTheHelpIsShown) {
    BbsFixture bbs(FixtureText("three"));
    RunResult quiet = bbs.RunVardo({"--quiet", "-hide-local"});
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(quiet.err, "vardo: ignored: '-hide-local' (did you mean --hide-local?)\n");

    // Here -? is the first parameter, so it asks for the help and -html goes unmentioned. Behind
    // other switches, as in the case with the DOS words, -? is itself an ignored word.
    RunResult help = bbs.RunVardo({"-?", "-html"});
    EXPECT_EQ(help.exitCode, 249);
    EXPECT_EQ(help.err, "");
}

// On a terminal the warning comes after the screen is cleared, where the
// sysop sees it.
TEST(VardoIgnored, WarningStaysOnTheTerminalsScreen) {
    if (test::TmuxSession::TmuxPath().empty()) GTEST_SKIP() << "tmux is not installed";
    BbsFixture bbs(FixtureText("three"));
    // The semicolon before echo makes the marker appear whether or not vardo succeeds; it is both
    // what the test waits for and how the exit code is read. The single quotes keep paths with
    // blanks in one piece.
    test::TmuxSession tmux("cd '" + bbs.root().string() + "' && '" + test::ProgramPath("vardo").string() +
                               "' -html x; echo exit=$?",
                           {});
    ASSERT_TRUE(tmux.WaitForText("exit=")) << tmux.Screen();
    const std::string screen = tmux.Screen();
    EXPECT_NE(screen.find("vardo: ignored: '-html' (did you mean --html?)"), std::string::npos) << screen;
    EXPECT_NE(screen.find("exit=0"), std::string::npos) << screen;
}

// A title of several words from the environment, where a systemd
// environment file keeps it whole: VARDO_TITLE, unless --title is given.
TEST(VardoTitleVariable, GivesTheTitleUnlessTheOptionDoes) {
    const std::map<std::string, std::string> titled = {{"VARDO_TITLE", "The Cellar BBS - Oslo"}};
    // Each call works on a BBS of its own, so the three combinations of option and variable cannot
    // influence one another. The titles used here fit the PC character set, so standard error must
    // stay empty.
    auto bulletinsWith = [](const std::vector<std::string>& args, const std::map<std::string, std::string>& env) {
        BbsFixture bbs(FixtureText("three"));
        RunOptions options;
        options.env = env;
        RunResult run = bbs.RunVardo(args, options);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        return Bulletins(bbs);
    };
    const auto fromVariable = bulletinsWith({}, titled);
    EXPECT_EQ(fromVariable, BulletinsOfAnOrdinaryRun({"--title", "The Cellar BBS - Oslo"}));
    // Equal bulletins would also come out if the variable and the option were both ignored; this
    // makes sure that the title really reaches the text.
    EXPECT_NE(fromVariable.at("txt/LASTCALL.ASC").find("The Cellar BBS - Oslo"), std::string::npos);
    EXPECT_EQ(bulletinsWith({"--title", "Other"}, titled), BulletinsOfAnOrdinaryRun({"--title", "Other"}));
    // A variable that is set but empty counts as no title, not as a blank one.
    EXPECT_EQ(bulletinsWith({}, {{"VARDO_TITLE", ""}}), BulletinsOfAnOrdinaryRun({}));
}

TEST(VardoTitleVariable, OutsideThePcCharacterSetIsShownAsNearAsItGoesLikeTheOption) {
    BbsFixture bbs(FixtureText("three"));
    RunOptions options;
    // The é is in the PC character set and passes without a word; the euro sign is not, so it
    // alone is warned about and replaced. The expected bulletins are therefore those of a title
    // that already says "Café EUR".
    options.env = {{"VARDO_TITLE", "Caf\xC3\xA9 \xE2\x82\xAC"}};
    RunResult run = bbs.RunVardo({}, options);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "vardo: the title's \"\xE2\x82\xAC\" (U+20AC) is not in the PC character set: the bulletins show \"EUR\"\n");
    EXPECT_EQ(Bulletins(bbs), BulletinsOfAnOrdinaryRun({"--title", "Caf\xC3\xA9 EUR"}));
}

TEST(VardoTitleVariable, NotUtf8StopsTheRunLikeTheOption) {
    BbsFixture bbs(FixtureText("three"));
    const auto before = bbs.Snapshot();
    RunOptions options;
    // In UTF-8 the byte E9 opens a sequence of three bytes, and here nothing follows it. A
    // character that can be read but not shown costs a warning and the run goes on; bytes that
    // cannot be read end it with 64.
    options.env = {{"VARDO_TITLE", "Caf\xE9"}};
    RunResult run = bbs.RunVardo({}, options);
    EXPECT_EQ(run.exitCode, 64);
    EXPECT_EQ(run.err, "vardo: VARDO_TITLE: the text has the byte \\xe9, which is not UTF-8\n");
    EXPECT_EQ(bbs.Snapshot(), before);
}

// SOURCE_DATE_EPOCH, the page's clock where it is set, is checked as an
// option is: a value that is no moment stops the run before anything is
// read.
TEST(SourceDateEpoch, ThatIsNoMomentStopsTheRun) {
    // A word, a sign, an exponent, a blank between digits, and a number too large: 253402300800 is
    // the first second of the year 10000 in UTC.
    for (const char* value : {"yesterday", "-1", "1e9", "12 34", "253402300800"}) {
        BbsFixture bbs(FixtureText("three"));
        const auto before = bbs.Snapshot();
        RunOptions options;
        options.env = {{"SOURCE_DATE_EPOCH", value}};
        // A page is asked for because the clock is the page's; the snapshots below then also show
        // that the run left no page.html in the BBS.
        RunResult run = bbs.RunVardo({"--html", "page.html"}, options);
        EXPECT_EQ(run.exitCode, 64) << value;
        EXPECT_EQ(run.err, "vardo: SOURCE_DATE_EPOCH: \"" + std::string(value) +
                               "\" is not a number of seconds since 1970 (as date +%s writes it)\n");
        EXPECT_EQ(bbs.Snapshot(), before) << value;
    }
}

// VARDO.INI beside VARDO.CFG is read by every run that works with the
// board: its [board] name titles the bulletins unless an option does, and a
// line that cannot be used stops the run before anything is written.
TEST(VardoSettingsFile, IsReadByTheRunBeforeAnythingIsWritten) {
    {
        BbsFixture bbs(FixtureText("three"));
        // The small letters are deliberate for the test: vardo.ini is found here and VARDO.INI
        // further down, so both spellings count.
        test::WriteFile(bbs / "vardo.ini", "; the board\n[board]\nname = The Cellar BBS - Oslo\n");
        RunResult run = bbs.RunVardo();
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(Bulletins(bbs), BulletinsOfAnOrdinaryRun({"--title", "The Cellar BBS - Oslo"}));
        // Any character, shown as near as it goes, as --title's.
        test::WriteFile(bbs / "vardo.ini", "[board]\nname = The Cellar BBS \u2013 Oslo\n");
        RunResult dashed = bbs.RunVardo();
        EXPECT_EQ(dashed.exitCode, 0) << dashed.err;
        EXPECT_EQ(dashed.err, "vardo: the title's \"\u2013\" (U+2013) is not in the PC character set: the bulletins show \"-\"\n");
        // The dash in the file comes out as a plain "-", so the expected title is the same as for
        // the first version of the file.
        EXPECT_EQ(Bulletins(bbs), BulletinsOfAnOrdinaryRun({"--title", "The Cellar BBS - Oslo"}));
        RunResult named = bbs.RunVardo({"--title", "Other"});
        EXPECT_EQ(named.exitCode, 0) << named.err;
        EXPECT_EQ(Bulletins(bbs), BulletinsOfAnOrdinaryRun({"--title", "Other"}));
    }
    BbsFixture bbs(FixtureText("three"));
    // The fifth line is neither a section nor a key with a value. The four usable lines before it
    // must have no effect, so the snapshot, taken with the file in place, also rules out a
    // page.html.
    test::WriteFile(bbs / "VARDO.INI", "[board]\nname = Cellar\n[vardo]\nhtml = page.html\nno such line\n");
    const auto before = bbs.Snapshot();
    RunResult run = bbs.RunVardo();
    // A fault in the settings file has its own exit code, 78; faults in parameters and environment
    // variables give 64.
    EXPECT_EQ(run.exitCode, 78);
    EXPECT_NE(run.err.find("VARDO.INI, line 5: "), std::string::npos) << run.err;
    EXPECT_EQ(bbs.Snapshot(), before);
}

class ConsoleGone : public testing::TestWithParam<test::StandardOutput> {};

// Console output is best effort; the bulletins are not.
TEST_P(ConsoleGone, TheRunWritesAllThreeBulletins) {
    BbsFixture bbs(FixtureText("three"));
    RunOptions options;
    options.standardOutput = GetParam();
    RunResult run = bbs.RunVardo({}, options);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Bulletins(bbs), BulletinsOfAnOrdinaryRun({}));
}

INSTANTIATE_TEST_SUITE_P(Vardo, ConsoleGone,
                         testing::Values(test::StandardOutput::BrokenPipe, test::StandardOutput::Closed),
                         [](const testing::TestParamInfo<test::StandardOutput>& param) {
                             // Anything that is not BrokenPipe is named "Closed", so a third kind
                             // of output needs its own name here, or two tests would have the same
                             // one.
                             return param.param == test::StandardOutput::BrokenPipe ? std::string("BrokenPipe")
                                                                                    : std::string("Closed");
                         });

// The pipeline a sysop types: the first line is shown, the run completes.
TEST(VardoPipeline, IntoHeadWritesAllThreeBulletins) {
    BbsFixture bbs(FixtureText("three"));
    const fs::path status = bbs / "status";
    RunOptions options;
    options.cwd = bbs.root();
    // PIPESTATUS belongs to bash, which is why /bin/bash is run and not sh: $? would be the exit
    // code of head. Once head has its line it goes away, and a vardo that let SIGPIPE end it would
    // leave 141 in the file instead of 0.
    options.args = {"-c", "'" + test::ProgramPath("vardo").string() + "' | head -1; echo \"${PIPESTATUS[0]}\" > status"};
    RunResult run = test::Run("/bin/bash", options);
    // This is the exit code of the shell, which ends with the echo; vardo's own is the one in the
    // status file.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, kBannerStart + " for Ezycom V1.02\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(test::ReadFile(status), "0\n");
    EXPECT_EQ(Bulletins(bbs), BulletinsOfAnOrdinaryRun({}));
}

// On a terminal, the in-place phase row is ended before the error lines,
// which would otherwise run on after its text.
TEST(VardoTerminal, AnErrorAfterAnInPlaceRowStartsOnANewRow) {
    SKIP_WITHOUT_TMUX();
    BbsFixture bbs(FixtureText("three"));
    Append(bbs, "ezy/TODAY.BBS", std::string(50, 'x'));
    test::TmuxSession tmux("cd '" + bbs.root().string() + "' && '" + test::ProgramPath("vardo").string() +
                               "'; echo exit=$?",
                           {});
    ASSERT_TRUE(tmux.WaitForText("exit=")) << tmux.Screen();
    const std::string screen = tmux.History();
    // The line end before the square puts the phase text at the start of a row, and the one after
    // it demands that the error begins directly on the next row.
    EXPECT_NE(screen.find("\n" + kSquare + " Reading today's callers\nRuntime error 100 at "), std::string::npos)
        << screen;
    EXPECT_NE(screen.find("\nexit=100"), std::string::npos) << screen;
}

}  // namespace
}  // namespace vd
