// Compose in memory: a board made from a description without a disk, the
// configuration and the command line's options turned into every output,
// byte for byte as expected/compose/<case>/ holds them. Those files were
// written by vardo itself, on the same boards laid out by vdbbs with the
// logs last changed at the times below; set VARDO_UPDATE_EXPECTED=1 to
// write them anew after a deliberate change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <sstream>

#include "generator/compose.h"
#include "tests/generator/board_in_memory.h"
#include "tests/generator/web_pages.h"
#include "tests/support/bbs_fixture.h"

namespace vd {
namespace {

namespace fs = std::filesystem;

// One case of the parameterised test. Its name does double duty: it is the directory under
// expected/compose/ and the suffix of the test's own name, so it must be unique, made of letters,
// digits and underscores, and renamed together with that directory.
struct ComposeCase {
    std::string name;
    // A function rather than the text itself, so the description is made when the test runs and
    // not when the cases are registered at program start.
    std::function<std::string()> description;
    std::vector<std::string> args;
};

// GoogleTest prints a failing parameter through this; without it the message would show the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& out, const ComposeCase& c) { return out << c.name; }

// Each output under the name it has in expected/compose/<case>/.
const char* ExpectedName(OutputKind kind) {
    // Has no default branch, so a compiler that checks switches over enums can point at a kind
    // added without a name here.
    switch (kind) {
        case OutputKind::Ascii: return "LASTCALL.ASC";
        case OutputKind::Ansi: return "LASTCALL.ANS";
        case OutputKind::Avatar: return "LASTCALL.AVT";
        case OutputKind::NetworkAscii: return "LASTNET.ASC";
        case OutputKind::NetworkAnsi: return "LASTNET.ANS";
        case OutputKind::NetworkAvatar: return "LASTNET.AVT";
        case OutputKind::HistoryAscii: return "HISTORY.ASC";
        case OutputKind::HistoryAnsi: return "HISTORY.ANS";
        case OutputKind::HistoryAvatar: return "HISTORY.AVT";
        case OutputKind::Text: return "text.txt";
        case OutputKind::Html: return "page.html";
        case OutputKind::HtmlTerminal: return "terminal.html";
        case OutputKind::Json: return "data.json";
    }
    return "";
}

// Pairs of option and file name. The names match what ExpectedName gives for these four kinds, but
// the comparison with the expected files goes by kind, not by these.
const std::vector<std::string> kEveryOutput = {"--text", "text.txt", "--html", "page.html", "--html-terminal",
                                               "terminal.html", "--json", "data.json"};

class ComposeInMemory : public testing::TestWithParam<ComposeCase> {};

TEST_P(ComposeInMemory, EveryOutputIsTheExpectedBytes) {
    const ComposeCase& c = GetParam();
    std::vector<std::string> args = c.args;
    args.insert(args.end(), kEveryOutput.begin(), kEveryOutput.end());
    const test::InMemoryRun run = test::MakeRun(c.description(), args);
    const std::vector<Output> outputs = Compose(run.board, run.config, run.options, run.switches, run.now);

    // The same list asked for on its own: Compose has to agree with it in kind, name and order,
    // position by position.
    const std::vector<OutputFile> files = OutputFiles(run.config, run.options);
    // Three bulletins and the four outputs of kEveryOutput. A wrong count ends the test here,
    // before an update could write any expected file.
    ASSERT_EQ(outputs.size(), 7u);
    const fs::path expected = test::SourcePath("tests/generator/expected/compose/" + c.name);
    // Only the presence of the variable counts, so a value of 0 or an empty one also turns
    // updating on.
    const bool update = std::getenv("VARDO_UPDATE_EXPECTED") != nullptr;
    for (size_t i = 0; i < outputs.size(); ++i) {
        const Output& output = outputs[i];
        EXPECT_EQ(output.file.kind, files[i].kind);
        EXPECT_EQ(output.file.name, files[i].name);
        const fs::path file = expected / ExpectedName(output.file.kind);
        if (update) {
            fs::create_directories(expected);
            test::WriteFile(file, output.bytes);
            // An update compares no bytes and so accepts whatever Compose made; kind and name were
            // still checked above.
            continue;
        }
        // A missing file ends the case, whereas differing bytes let the loop go on, so one run
        // shows each output that changed.
        ASSERT_TRUE(fs::exists(file)) << "no expected file " << file;
        EXPECT_EQ(output.bytes, test::ReadFile(file)) << file;
    }
}

std::function<std::string()> Fixture(const std::string& name) {
    // Captures the name by copy, since the returned function is called long after the parameter is
    // gone.
    return [name] { return test::FixtureText(name); };
}

// A new case needs its directory of expected files first, which an update run creates. Two cases
// share the web board and differ in their options alone, so a change in just one of them points to
// the handling of options.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComposeInMemory,
    testing::Values(ComposeCase{"three", Fixture("three"), {}},
                    ComposeCase{"edges_quick", Fixture("edges"), {"-Q"}},
                    ComposeCase{"empty", Fixture("empty"), {}},
                    ComposeCase{"web_aliases_titled", [] { return std::string(test::kWebBbs); }, {"-A", "--title", "The Cellar BBS"}},
                    ComposeCase{"hostile", test::HostileBbs, {"-a", "--title", "   "}},
                    ComposeCase{"repeats_rolled_up", Fixture("repeats"),
                                {"--collapse", "15", "--hide-local", "--hide", "bo", "--title", "\xC3\x84rsta \xC2\xBD"}},
                    ComposeCase{"newest_200_of_250", [] { return test::GeneratedDescription(120, 130, 200); }, {}},
                    ComposeCase{"web_names_without_location_and_baud", [] { return std::string(test::kWebBbs); },
                                {"-A", "--web-names", "name", "--web-hide", "location,baud", "--title", "Caf\u00e9 \u2013 \u20ac"}}),
    [](const testing::TestParamInfo<ComposeCase>& param) { return param.param.name; });

// The clock changes the page's day headings alone: "Today" and
// "Yesterday" where they are true when it is made.
TEST(ComposeInMemory, OnlyThePagesDayHeadingsFollowTheClock) {
    // One run is composed three times with nothing but the time exchanged, so a difference can
    // come only from the clock.
    test::InMemoryRun run = test::MakeRun(test::FixtureText("three"), kEveryOutput);
    const std::vector<Output> onTheDay = Compose(run.board, run.config, run.options, run.switches, run.now);
    const std::vector<Output> nextDay =
        Compose(run.board, run.config, run.options, run.switches, {2024, 6, 5, 3, 0, 1, 0, 7200});
    const std::vector<Output> later = Compose(run.board, run.config, run.options, run.switches, {2024, 6, 9, 0, 12, 0, 0, 7200});
    ASSERT_EQ(onTheDay.size(), 7u);
    for (size_t i = 0; i < onTheDay.size(); ++i) {
        // The page is compared separately below; the other six outputs, the terminal page among
        // them, must not depend on the time at all.
        if (onTheDay[i].file.kind == OutputKind::Html) continue;
        EXPECT_EQ(nextDay[i].bytes, onTheDay[i].bytes) << onTheDay[i].file.name;
        EXPECT_EQ(later[i].bytes, onTheDay[i].bytes) << onTheDay[i].file.name;
    }
    // Needs a list that holds an Html output, which kEveryOutput ensures through --html.
    auto page = [](const std::vector<Output>& outputs) {
        return std::find_if(outputs.begin(), outputs.end(), [](const Output& o) { return o.file.kind == OutputKind::Html; })->bytes;
    };
    // Changes the first occurrence only. A text that is not found fails the test, so a heading
    // that vanished cannot pass as one that needed no change. EXPECT is used because ASSERT cannot
    // return from a function with a value.
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    const std::string today = "colspan=\"7\">Today, <time datetime=\"2024-06-04\">";
    const std::string yesterday = "colspan=\"7\">Yesterday, <time datetime=\"2024-06-03\">";
    // A day on, 4 June turns from Today to Yesterday and 3 June loses its word. The inner
    // replacement makes a second Yesterday heading, but the outer search includes the date
    // 2024-06-03 and so cannot hit it. Everything else on the page must stay equal.
    EXPECT_EQ(page(nextDay), replaced(replaced(page(onTheDay), today, "colspan=\"7\">Yesterday, <time datetime=\"2024-06-04\">"),
                                      yesterday, "colspan=\"7\"><time datetime=\"2024-06-03\">"));
    // Five days on neither word is true, so both headings keep the bare date.
    EXPECT_EQ(page(later), replaced(replaced(page(onTheDay), today, "colspan=\"7\"><time datetime=\"2024-06-04\">"), yesterday,
                                    "colspan=\"7\"><time datetime=\"2024-06-03\">"));
}

// The outputs in the order a run writes them, each at the place it names:
// the bulletins in their configured directories, the others as given.
TEST(ComposeInMemory, TheBulletinsFirstThenWhatTheOptionsAsk) {
    // The options are given with --json first, yet the text is expected before the JSON: the order
    // is not that of the command line.
    test::InMemoryRun run = test::MakeRun(test::FixtureText("three"), {"--json", "/srv/www/callers.json", "--text", "motd"});
    run.config.AsciiPath = ConfigRecord::Path("C:\\EZY\\TXT");
    // An empty directory still gets the separator, giving \LASTCALL.ANS, just as C:\EZY\TXT gets
    // the one it lacks. The Avatar path stays as the fixture has it, txt.
    run.config.AnsiPath = ConfigRecord::Path("");
    const std::vector<Output> outputs = Compose(run.board, run.config, run.options, run.switches, run.now);
    std::vector<std::string> names;
    // Folds the flag into the name so that one comparison covers both: names built from the
    // configuration are DOS names, those given with options are not.
    for (const Output& output : outputs)
        names.push_back(output.file.name + (output.file.dosName ? " (DOS)" : ""));
    EXPECT_EQ(names, (std::vector<std::string>{"C:\\EZY\\TXT\\LASTCALL.ASC (DOS)", "\\LASTCALL.ANS (DOS)",
                                               "txt\\LASTCALL.AVT (DOS)", "motd", "/srv/www/callers.json"}));
}

}  // namespace
}  // namespace vd
