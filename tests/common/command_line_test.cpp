// The long-option parser the programs share, with a table like the ones
// the programs will grow: a flag, an option with a value, one that checks
// its value.
#include "common/command_line.h"

#include <gtest/gtest.h>

#include <charconv>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace vd {
namespace {

// Where the callbacks of Table leave what they parsed. The -1 in minutes shows that --collapse was
// not applied.
struct Settings {
    bool quiet = false;
    std::vector<std::string> files;
    int minutes = -1;
};

// Its texts turn up word for word in the usage test below: the name starts the messages, the
// fourth member stands above the options and the last under the exit codes.
const ProgramUsage kUsage{"prog", {"prog [OPTION]..."}, {"Does one thing."}, {"  -x                do it twice"},
                          {"  0                 done"}};

// Each callback holds s by reference, so s has to outlive the table. An empty string returned
// means the value was accepted; anything else is the reason for refusing it, which the parser
// prints after the program's and the option's name. An empty second field makes a flag, otherwise
// it is the value's name in messages and usage.
std::vector<LongOption> Table(Settings& s) {
    return {
        {"--quiet", "", "say nothing",
         [&s](std::string_view) {
             s.quiet = true;
             return std::string();
         }},
        {"--html", "FILE", "also write FILE",
         [&s](std::string_view value) {
             // Appended, not assigned, so a repeated option keeps each value: the Mixed case ends
             // with a.htm and b.htm.
             s.files.emplace_back(value);
             return std::string();
         }},
        {"--collapse", "MINUTES", "join calls closer than MINUTES",
         [&s](std::string_view value) {
             int n = 0;
             // from_chars stops without an error at the first character that is no digit, so end
             // has to be compared too: 5x would give n = 5 with x left over. Both ten and a number
             // too large for int come back as an error.
             auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
             if (error != std::errc() || end != value.data() + value.size() || value.empty())
                 return "'" + std::string(value) + "' is no number of minutes";
             s.minutes = n;
             return std::string();
         }},
    };
}

// One command line and what it should lead to: rest is what the parser leaves for the program's
// own switches, the three after quiet's place onwards are the Settings afterwards.
struct ParseCase {
    std::string name;
    std::vector<std::string> args;
    CommandLineAction action;
    std::vector<std::string> rest;
    bool quiet;
    std::vector<std::string> files;
    int minutes;
    std::string err;  // exactly
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ParseCase; without it a failure would print the bytes of the struct.
void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.name; }

class Parse : public testing::TestWithParam<ParseCase> {};

// An unknown name or --help is met before any callback runs, so --quiet --bogus leaves quiet
// false. What a callback itself refuses comes later, when the options before it have already been
// applied.
TEST_P(Parse, TakesOutTheLongOptionsAndAppliesThemOnlyWhenAllAreGood) {
    const ParseCase& c = GetParam();
    Settings settings;
    std::ostringstream out, err;
    ParsedCommandLine parsed = ParseCommandLine(c.args, kUsage, Table(settings), out, err);
    EXPECT_EQ(parsed.action, c.action);
    EXPECT_EQ(parsed.rest, c.rest);
    EXPECT_EQ(settings.quiet, c.quiet);
    EXPECT_EQ(settings.files, c.files);
    EXPECT_EQ(settings.minutes, c.minutes);
    EXPECT_EQ(err.str(), c.err);
    EXPECT_EQ(CommandLineExitCode(parsed), c.action == CommandLineAction::Refused ? 64 : 0);
    // Only a run is held to silence on out; err is compared for each action.
    if (c.action == CommandLineAction::Run) {
        EXPECT_EQ(out.str(), "");
    }
}

const std::string kHint = "Try 'prog --help' for its options.\n";

// The lambda at the end makes each name part of a test's name, so names must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, Parse,
    testing::Values(
        ParseCase{"Nothing", {}, CommandLineAction::Run, {}, false, {}, -1, ""},
        ParseCase{"SwitchesKeepTheirOrder", {"-a", "x", "-?"}, CommandLineAction::Run, {"-a", "x", "-?"}, false, {}, -1, ""},
        ParseCase{"Mixed",
                  {"-a", "--quiet", "--html", "a.htm", "-q", "--html=b.htm", "--collapse=5"},
                  CommandLineAction::Run, {"-a", "-q"}, true, {"a.htm", "b.htm"}, 5, ""},
        // A value is taken as it comes, even one that looks like an option.
        ParseCase{"ValueLikeAnOption", {"--html", "--quiet"}, CommandLineAction::Run, {}, false, {"--quiet"}, -1, ""},
        ParseCase{"EmptyValue", {"--html="}, CommandLineAction::Run, {}, false, {""}, -1, ""},
        ParseCase{"Unknown", {"--quiet", "--bogus"}, CommandLineAction::Refused, {}, false, {}, -1,
                  "prog: unknown option '--bogus'\n" + kHint},
        ParseCase{"CaseMatters", {"--QUIET"}, CommandLineAction::Refused, {}, false, {}, -1,
                  "prog: unknown option '--QUIET'\n" + kHint},
        ParseCase{"PrefixIsNoAbbreviation", {"--qui"}, CommandLineAction::Refused, {}, false, {}, -1,
                  "prog: unknown option '--qui'\n" + kHint},
        ParseCase{"MissingValue", {"--html"}, CommandLineAction::Refused, {}, false, {}, -1,
                  "prog: option '--html' needs a value (FILE)\n" + kHint},
        ParseCase{"FlagWithValue", {"--quiet=1"}, CommandLineAction::Refused, {}, false, {}, -1,
                  "prog: option '--quiet' takes no value\n" + kHint},
        // Values are applied in order up to the refused one; the program then stops.
        ParseCase{"BadValue", {"--quiet", "--collapse", "ten"}, CommandLineAction::Refused, {}, true, {}, -1,
                  "prog: --collapse: 'ten' is no number of minutes\n" + kHint},
        ParseCase{"HelpWinsOverVersion", {"--version", "--help"}, CommandLineAction::Help, {}, false, {}, -1, ""},
        ParseCase{"UnknownWinsOverHelp", {"--help", "--bogus"}, CommandLineAction::Refused, {}, false, {}, -1,
                  "prog: unknown option '--bogus'\n" + kHint},
        ParseCase{"HelpAppliesNothing", {"--quiet", "--help"}, CommandLineAction::Help, {}, false, {}, -1, ""},
        ParseCase{"Version", {"--version"}, CommandLineAction::Version, {}, false, {}, -1, ""}),
    [](const testing::TestParamInfo<ParseCase>& param) { return param.param.name; });

// The texts of the options start after two blanks and a field of 18 characters. --collapse MINUTES
// fills all 18, so two blanks are put after it and its text stands two places further right. The
// built-in --help and --version come after the table's own rows.
TEST(CommandLine, UsageListsTheTableAndTheBuiltInOptions) {
    Settings settings;
    EXPECT_EQ(UsageText(kUsage, Table(settings)),
              "Usage: prog [OPTION]...\n"
              "Does one thing.\n"
              "\n"
              "  -x                do it twice\n"
              "\n"
              "Options:\n"
              "  --quiet           say nothing\n"
              "  --html FILE       also write FILE\n"
              "  --collapse MINUTES  join calls closer than MINUTES\n"
              "  --help            show this text and exit\n"
              "  --version         show the name and release and exit\n"
              "\n"
              "Exit codes:\n"
              "  0                 done\n");
}

TEST(CommandLine, VersionAndRefusedParameter) {
    EXPECT_EQ(VersionText("vdconv"), "vdconv 0.40");
    std::ostringstream err;
    EXPECT_EQ(RefuseParameter(kUsage, "file", err), 64);
    EXPECT_EQ(err.str(), "prog: unexpected parameter 'file'\n" + kHint);

    // With the table passed as well, a long option written with one dash brings a suggestion, its
    // name matched without the =x.
    Settings settings;
    std::ostringstream named;
    EXPECT_EQ(RefuseParameter(kUsage, "-html=x", named, Table(settings)), 64);
    EXPECT_EQ(named.str(), "prog: unexpected parameter '-html=x' (did you mean --html?)\n" + kHint);
}

// What a program ignores is still ignored, with one line on standard error
// for each word that names a long option and for each run of other words.
TEST(CommandLine, IgnoredParametersAreNamedOnceALine) {
    // Only -x counts as the program's own switch here, which is why -q turns up among the ignored
    // words below.
    const auto isSwitch = [](std::string_view arg) { return arg == "-x"; };
    // A switch, a long option or one written with a single dash ends a run of ignored words. Since
    // -html is no option, page.html after it is not taken as its value and gets a line of its own;
    // after a real --html the surplus words are joined to the value in the suggested quoting.
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::vector<std::string> lines;
    } cases[] = {
        {"nothing ignored", {"-x", "--quiet", "--html", "a b", "--collapse=5"}, {}},
        {"a long option with one dash", {"-html", "page.html", "-x"},
         {"prog: ignored: '-html' (did you mean --html?)", "prog: ignored: 'page.html' (neither a switch nor an option)"}},
        {"with its value and in capitals", {"-Collapse=5", "-HELP", "-version"},
         {"prog: ignored: '-Collapse=5' (did you mean --collapse?)", "prog: ignored: '-HELP' (did you mean --help?)",
          "prog: ignored: '-version' (did you mean --version?)"}},
        {"a value of several words", {"--html", "The", "Cellar", "BBS", "-x"},
         {"prog: ignored: 'Cellar' 'BBS' (a value of several words needs quotes: --html \"The Cellar BBS\")"}},
        {"after a value given with =", {"--html=The", "Cellar"},
         {"prog: ignored: 'Cellar' (a value of several words needs quotes: --html \"The Cellar\")"}},
        {"words apart are two runs", {"one", "-x", "two", "three", "--quiet", "four"},
         {"prog: ignored: 'one' (neither a switch nor an option)",
          "prog: ignored: 'two' 'three' (neither a switch nor an option)",
          "prog: ignored: 'four' (neither a switch nor an option)"}},
        {"a flag's next word is no value", {"--quiet", "loud"}, {"prog: ignored: 'loud' (neither a switch nor an option)"}},
        {"a word that only looks like an option", {"-htm", "-q", "/html"},
         {"prog: ignored: '-htm' '-q' '/html' (neither a switch nor an option)"}},
        {"control characters escaped", {"\x1b[2J"}, {"prog: ignored: '\\x1b[2J' (neither a switch nor an option)"}},
    };
    Settings settings;
    for (const auto& c : cases) EXPECT_EQ(IgnoredParameterWarnings(c.args, kUsage, Table(settings), isSwitch), c.lines) << c.what;
}

// An option whose value may be left out (--history [FILE]): the next word
// is its value unless it begins with "-" (a switch or another option);
// with "=" the value is always what follows.
TEST(CommandLine, AnOptionalValueIsTheNextWordUnlessThatIsASwitchOrAnOption) {
    // The flag on tells an option given without a file from one not given at all; file alone could
    // not, being unset in both.
    struct Kept {
        bool on = false;
        std::optional<std::string> file;
        bool quiet = false;
    };
    auto table = [](Kept& kept) {
        // The closing true of --keep makes its value optional; --quiet leaves that member at its
        // default.
        return std::vector<LongOption>{
            {"--keep", "FILE", "keep it (in FILE)",
             [&kept](std::string_view value) {
                 kept.on = true;
                 // A value left out arrives as an empty one, so --keep and --keep= both end with
                 // on set and file unset.
                 if (!value.empty()) kept.file = std::string(value);
                 return std::string();
             },
             true},
            {"--quiet", "", "say nothing",
             [&kept](std::string_view) {
                 kept.quiet = true;
                 return std::string();
             }},
        };
    };
    const struct {
        std::vector<std::string> args;
        std::optional<std::string> file;
        std::vector<std::string> rest;
        bool quiet;
    } cases[] = {
        {{"--keep"}, std::nullopt, {}, false},
        {{"--keep", "h.db"}, "h.db", {}, false},
        {{"--keep", "/srv/bbs/h.db", "-x"}, "/srv/bbs/h.db", {"-x"}, false},
        {{"--keep", "-x"}, std::nullopt, {"-x"}, false},
        {{"-x", "--keep", "--quiet"}, std::nullopt, {"-x"}, true},
        {{"--keep=-odd.db"}, "-odd.db", {}, false},
        {{"--keep="}, std::nullopt, {}, false},
    };
    for (const auto& c : cases) {
        // A new Kept for each case, since on and quiet would otherwise carry over from the case
        // before.
        Kept kept;
        std::ostringstream out, err;
        ParsedCommandLine parsed = ParseCommandLine(c.args, kUsage, table(kept), out, err);
        EXPECT_EQ(parsed.action, CommandLineAction::Run) << c.args.size();
        EXPECT_TRUE(kept.on);
        // args.back() helps to tell which case failed, and needs at least one argument in each.
        EXPECT_EQ(kept.file, c.file) << c.args.back();
        EXPECT_EQ(parsed.rest, c.rest) << c.args.back();
        EXPECT_EQ(kept.quiet, c.quiet);
        EXPECT_EQ(err.str(), "");
    }
    Kept kept;
    // An optional value is shown in brackets, and the line ends in the search text make sure that
    // the row is a whole line.
    EXPECT_NE(UsageText(kUsage, table(kept)).find("\n  --keep [FILE]     keep it (in FILE)\n"), std::string::npos);
    const auto isSwitch = [](std::string_view arg) { return arg == "-x"; };
    // The -x keeps --keep from taking a value, so word is a stray word and not the rest of one.
    EXPECT_EQ(IgnoredParameterWarnings({"--keep", "-x", "word"}, kUsage, table(kept), isSwitch),
              (std::vector<std::string>{"prog: ignored: 'word' (neither a switch nor an option)"}));
    // Here my is taken as the value, so the next word counts as its continuation.
    EXPECT_EQ(IgnoredParameterWarnings({"--keep", "my", "history.db"}, kUsage, table(kept), isSwitch),
              (std::vector<std::string>{"prog: ignored: 'history.db' (a value of several words needs quotes: --keep \"my history.db\")"}));
}

// --user, shared by the three programs: the account named, in either form;
// an empty name is refused before anything is done.
TEST(UserOption, TakesTheAccountAndRefusesAnEmptyName) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--user", "bbs"}, std::vector<std::string>{"--user=bbs"}}) {
        std::optional<std::string> user;
        std::ostringstream out, err;
        ParsedCommandLine parsed = ParseCommandLine(args, kUsage, {UserOption(user)}, out, err);
        EXPECT_EQ(parsed.action, CommandLineAction::Run);
        EXPECT_EQ(user, "bbs");
        EXPECT_EQ(err.str(), "");
    }
    // The refusal leaves user unset, so an empty name cannot be mistaken for an account.
    std::optional<std::string> user;
    std::ostringstream out, err;
    ParsedCommandLine parsed = ParseCommandLine({"--user="}, kUsage, {UserOption(user)}, out, err);
    EXPECT_EQ(parsed.action, CommandLineAction::Refused);
    EXPECT_FALSE(user.has_value());
    EXPECT_EQ(err.str(), "prog: --user: an account name is needed\nTry 'prog --help' for its options.\n");
    EXPECT_NE(UsageText(kUsage, {UserOption(user)}).find("\n  --user NAME       run as this account"), std::string::npos);
}

}  // namespace
}  // namespace vd
