/*
 * Checks how VARDO.INI text becomes settings, and which complaint a bad text brings. The first
 * tests feed text through Apply, which parses a command line, then the text, then lays the parsed
 * entries over the same VardoOptions, and hands back the problem found or nothing. The
 * LoadVardoIniTest cases put a real file in a temporary directory instead and go through
 * LoadVardoIni, where a bad setting arrives as a ProgramExit and a refused open as a DosError.
 */
#include "generator/vardo_ini.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "generator/vardo_options.h"
#include "platform/dos_error.h"
#include "platform/program_exit.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/test_support.h"

namespace vd {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// The command line parsed first, as vardo does, then the settings.
std::optional<IniProblem> Apply(const std::string& text, VardoOptions& options, const std::vector<std::string>& args = {}) {
    // One list, built over the caller's options, serves both the command line and the [vardo]
    // section.
    const std::vector<LongOption> longOptions = VardoLongOptions(options);
    std::ostringstream out, err;
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and this function
    // has to return one.
    EXPECT_EQ(ParseCommandLine(args, VardoUsage(), longOptions, out, err).action, CommandLineAction::Run) << err.str();
    // A problem in the parsing itself returns before any entry is applied, so options then hold
    // only what the command line gave.
    const IniText parsed = ParseIniText(text);
    if (parsed.problem) return parsed.problem;
    // The raw arguments go in again beside the options already filled from them; the tests below
    // expect an option given there to beat the same one in the text.
    return ApplyVardoIni(parsed.entries, args, longOptions, options);
}

TEST(VardoIni, TakesEveryKey) {
    VardoOptions options;
    // The text also mixes in what the parser must put up with: a UTF-8 byte order mark, a CR LF
    // ending, capitals in a section and a key, a comment after a value, and On for yes. The key
    // address stands in two sections and must land in two different settings.
    const auto problem = Apply(
        "\xEF\xBB\xBF; a comment\n"
        "[Board]\n"
        "Name = Caf\u00e9 Central   ; the name\n"
        "address = cafe.example:23\r\n"
        "system = Ezycom 1.48\n"
        "\n"
        "[interbbs]\n"
        "area = /srv/bbs/msgs/fsx_dat\n"
        "tag = FSX_DAT\n"
        "address = 21:4/107.2\n"
        "origin = Caf\u00e9 Central\n"
        "echotoss = /srv/ftn/echotoss.log\n"
        "post = yes\n"
        "read = On\n"
        "show = 25\n"
        "names = name\n"
        "[vardo]\n"
        "html = /var/www/lc.html\n"
        "hide-local = yes\n"
        "hide-excluded = no\n"
        "hide = Sysop\n"
        "hide = Guest\n",
        options);
    // The message is evaluated only when the assertion fails, and then problem holds a value to
    // dereference.
    ASSERT_FALSE(problem) << problem->line << ": " << problem->why;
    EXPECT_EQ(options.board.name, "Caf\u00e9 Central");
    EXPECT_EQ(options.board.address, "cafe.example:23");
    EXPECT_EQ(options.board.system, "Ezycom 1.48");
    // No title is given here, so the board's name serves as the title.
    EXPECT_EQ(options.title, "Caf\u00e9 Central");
    const InterBbsSettings& net = options.interbbs;
    EXPECT_EQ(net.area, "/srv/bbs/msgs/fsx_dat");
    EXPECT_EQ(net.tag, "FSX_DAT");
    // Fatal, so that the next line never dereferences an empty address.
    ASSERT_TRUE(net.address);
    EXPECT_EQ(net.address->ToString(), "21:4/107.2");
    EXPECT_EQ(net.origin, "Caf\u00e9 Central");
    EXPECT_EQ(net.echotoss, "/srv/ftn/echotoss.log");
    EXPECT_TRUE(net.post);
    EXPECT_TRUE(net.read);
    EXPECT_EQ(net.show, 25);
    EXPECT_EQ(net.names, InterBbsSettings::Names::Name);
    EXPECT_EQ(options.htmlFile, "/var/www/lc.html");
    EXPECT_TRUE(options.filters.hideLocal);
    EXPECT_FALSE(options.filters.hideExcluded);
    // A repeated hide adds a name, in the order of the file, whereas a second name in [board] is
    // refused in the test below.
    EXPECT_EQ(options.filters.hiddenNames, (std::vector<std::string>{"Sysop", "Guest"}));
}

TEST(VardoIni, NamesTheFirstBadLine) {
    struct Case {
        std::string text;
        int line;
        std::string why;  // a part of the reason
    };
    const std::vector<Case> cases = {
        {"[board]\nname = x\njust words\n", 3, "neither [section] nor key = value"},
        {"name = x\n", 1, "before any [section]"},
        {"[boards]\nname = x\n", 2, "[boards] is not a section"},
        {"[board]\ncolour = red\n", 2, "\"colour\" is not a key of [board]"},
        {"[board]\nname = x\nname = y\n", 3, "name is given twice in [board] (first on line 2)"},
        {"[board]\nname = Caf\xE9\n", 2, "the board's name: the text has the byte \\xe9, which is not UTF-8"},
        {"[board]\nsystem = Snow \u2603\n", 2, "the system: the text has \"\u2603\" (U+2603), a character the PC character set"},
        {"[interbbs]\norigin = Snow \u2603\n", 2, "the origin: the text has \"\u2603\" (U+2603), a character the PC"},
        {"[board]\nname = " + std::string(61, 'x') + "\n", 2, "the board's name is longer than 60 characters"},
        {"[board]\naddress = my bbs\n", 2, "telnet address"},
        {"[interbbs]\naddress = 21:4\n", 2, "is not an FTN address"},
        {"[interbbs]\npost = maybe\n", 2, "yes or no expected"},
        {"[interbbs]\nshow = 0\n", 2, "from 1 to 200"},
        {"[interbbs]\nnames = handle\n", 2, "alias or name expected"},
        {"[interbbs]\ntag = FSX DAT\n", 2, "without blanks"},
        {"[interbbs]\narea = /x\npost = yes\n", 3, "post = yes needs area and address"},
        {"[interbbs]\nread = yes\n", 2, "read = yes needs area"},
        {"[interbbs]\naddress = 21:4/107\norigin = " + std::string(70, 'o') + "\n", 3, "at most 57 characters of origin"},
        {"[vardo]\nquiet = perhaps\n", 2, "yes or no expected"},
        {"[vardo]\nfrobnicate = yes\n", 2, "not a long option of vardo"},
        {"[vardo]\nhelp = yes\n", 2, "not a long option of vardo"},
        {"[vardo]\nuser = bbs\n", 2, "give --user on the command line"},
        {"[vardo]\ncollapse = 9999\n", 2, "collapse: a number of minutes from 0 to 1440"},
        {"[vardo]\nhtml =\n", 2, "html: a file name is needed"},
        {"[board]\nname = " + std::string(250, 'x') + "\n", 2, "longer than 198 characters"},
        {std::string("[board]\nname = a\0b\n", 19), 2, "NUL"},
    };
    for (const Case& c : cases) {
        VardoOptions options;
        const auto problem = Apply(c.text, options);
        ASSERT_TRUE(problem) << c.text;
        EXPECT_EQ(problem->line, c.line) << c.text;
        EXPECT_NE(problem->why.find(c.why), std::string::npos) << problem->why;
        // Nothing of the file was taken.
        EXPECT_FALSE(options.board.name || options.title || options.interbbs.area) << c.text;
    }
}

// The board's name is a title: any character, which the bulletins show
// as near as the PC character set allows; what only the network's
// messages show keeps to that set.
TEST(VardoIni, TakesABoardNameInAnyCharacters) {
    VardoOptions options;
    // Eight characters before the 52 letters make exactly 60, the longest name allowed. In UTF-8
    // they take 16 + 52 = 68 bytes, so a limit counted in bytes would refuse this name.
    const std::string name = "\u041a\u0430\u0444\u0435 \u2013 \u20ac" + std::string(52, 'x');  // 60 characters
    const auto problem = Apply("[board]\nname = " + name + "\n[vardo]\nweb-hide = node,baud\nweb-names = alias\n", options);
    ASSERT_FALSE(problem) << problem->line << ": " << problem->why;
    EXPECT_EQ(options.board.name, name);
    EXPECT_EQ(options.title, name);
    EXPECT_EQ(options.web.aliases, true);
    // A comma separates the columns to hide; location is not in the list and stays shown.
    EXPECT_TRUE(options.web.hideNode && options.web.hideBaud && !options.web.hideLocation);
}

TEST(VardoIni, LetsTheCommandLineWinOptionByOption) {
    VardoOptions options;
    const auto problem = Apply("[vardo]\nhtml = /b.html\njson = /b.json\nhide = Guest\ntitle = From the file\n"
                               "[board]\nname = The board's own\n",
                               options, {"--html", "/a.html", "--hide=Sysop"});
    ASSERT_FALSE(problem) << problem->why;
    EXPECT_EQ(options.htmlFile, "/a.html");
    EXPECT_EQ(options.jsonFile, "/b.json");
    // The command line's list replaces the file's instead of joining it, so Guest is gone.
    EXPECT_EQ(options.filters.hiddenNames, std::vector<std::string>{"Sysop"});
    // A title in [vardo] beats the board's name, although [board] comes later in the text.
    EXPECT_EQ(options.title, "From the file");

    // A title from the command line also beats the board's name, which is still kept as the name.
    VardoOptions titled;
    ASSERT_FALSE(Apply("[board]\nname = The board's own\n", titled, {"--title", "Given"}));
    EXPECT_EQ(titled.title, "Given");
    EXPECT_EQ(titled.board.name, "The board's own");
}

TEST(VardoIni, TheShippedExampleIsClean) {
    VardoOptions options;
    const auto problem = Apply(ReadFile(test::SourcePath("demo/VARDO.INI")), options);
    ASSERT_FALSE(problem) << problem->line << ": " << problem->why;
    EXPECT_EQ(options.title, "The Cellar BBS");
    EXPECT_FALSE(options.interbbs.post);
}

// Runs LoadVardoIni inside a temporary directory of the test's own, with no command-line
// arguments, so nothing there can override the file.
class LoadVardoIniTest : public ::testing::Test {
protected:
    void Load(FileSystem& fs, VardoOptions& options) {
        // LoadVardoIni is given no path, so the directory decides which file it finds. The object
        // needs its name: an unnamed one would be destroyed before the next line runs.
        test::InDirectory in(dir_.path());
        LoadVardoIni(fs, {}, VardoLongOptions(options), options);
    }

    TempDir dir_;
    PosixFileSystem posix_;
};

TEST_F(LoadVardoIniTest, FindsTheFileInAnyLetterCaseOrGoesWithout) {
    // This load has to come before the file is written; a missing VARDO.INI is no error and leaves
    // the settings unset.
    VardoOptions without;
    Load(posix_, without);
    EXPECT_FALSE(without.board.name);

    WriteFile(dir_ / "vardo.ini", "[board]\nname = Lower case\n");
    VardoOptions options;
    Load(posix_, options);
    EXPECT_EQ(options.board.name, "Lower case");
}

TEST_F(LoadVardoIniTest, StopsTheRunAtABadLine) {
    WriteFile(dir_ / "VARDO.INI", "[board]\n\nname = x\nnonsense\n");
    VardoOptions options;
    try {
        Load(posix_, options);
        // Reached only if Load returns, which would otherwise let the test pass without a check.
        ADD_FAILURE() << "a bad line went through";
    } catch (const ProgramExit& exit) {
        EXPECT_EQ(exit.code, kExitBadSettings);
        EXPECT_TRUE(exit.toStandardError);
        EXPECT_EQ(exit.text, "vardo: VARDO.INI, line 4: neither [section] nor key = value\n");
    }
}

TEST_F(LoadVardoIniTest, ReportsAFileItMayNotRead) {
    WriteFile(dir_ / "VARDO.INI", "[board]\nname = x\n");
    test::FaultyFileSystem faulty(posix_);
    // The file exists and is well formed, and only opening it fails. Taking this for a missing
    // file would run on without the user's settings.
    faulty.Fail(test::FileCall::Open, "VARDO.INI", 1, EACCES, true);
    VardoOptions options;
    try {
        Load(faulty, options);
        ADD_FAILURE() << "an unreadable VARDO.INI was passed over";
    } catch (const DosError& error) {
        EXPECT_EQ(error.code(), kAccessDenied);
    }
}

TEST_F(LoadVardoIniTest, RefusesAFileFarLargerThanSettings) {
    // 102,400 semicolons make a single comment line, so no section or key in it can be the reason
    // for the refusal.
    WriteFile(dir_ / "VARDO.INI", std::string(100 * 1024, ';'));
    VardoOptions options;
    try {
        Load(posix_, options);
        ADD_FAILURE();
    } catch (const ProgramExit& exit) {
        EXPECT_EQ(exit.code, kExitBadSettings);
    }
}

}  // namespace
}  // namespace vd
