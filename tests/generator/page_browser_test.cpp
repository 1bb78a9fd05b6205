// The callers page of --html as a browser shows it: headless Chromium
// through WebDriver (Debian's chromium, chromium-driver and
// python3-selenium), driven by page_in_browser.py. One browser session
// checks every page, at phone, tablet and desktop widths, light and dark,
// at 100, 150 and 200 % text: nothing scrolls sideways, every caller's
// name, place and times are on the screen, every text reads at 4.5:1 or
// more, the table's cells are the plain bulletin's callers, and each
// heading is read by its own text. axe-core (npm's, injected into the
// page) finds no violation; served over HTTP the page asks for nothing
// more; printed to PDF (read with Debian's python3-fitz) it is black on
// white with the activities done darker than the dashes, its table's head
// on every sheet. The terminal page of --html-terminal passes the same
// checks but the contrast of the callers' own colours, and keeps all of
// the bulletin's text for selection and for a screen reader. Pages made
// wrong on purpose show that each check can fail. Boards with a day, a
// month and a year of history (--history) show its section as well, whose
// bars stand out at 3:1.
//
// Where the browser or a checker is missing the test is skipped, unless
// VARDO_BROWSER_REQUIRED (which make test sets) or VARDO_PACKAGE_REQUIRED
// says that everything make test installs is there: then it fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>

#include "tests/generator/web_pages.h"
#include "tests/support/bbs_fixture.h"

namespace vd::test {
namespace {

namespace fs = std::filesystem;

bool BrowserRequired() {
    return std::getenv("VARDO_BROWSER_REQUIRED") != nullptr || std::getenv("VARDO_PACKAGE_REQUIRED") != nullptr;
}

const fs::path kAxe = fs::path(VD_CHECKERS_DIR) / "axe-core/axe.min.js";

std::string BrowserMissing() {
    for (const fs::path& needed : {fs::path("/usr/bin/chromium"), fs::path("/usr/bin/chromedriver"), kAxe})
        if (!fs::exists(needed)) return needed.string() + " is not installed (scripts/install-deps.sh test installs it)";
    for (const char* module : {"selenium", "fitz"})
        if (std::string why = PythonMissing(module); !why.empty()) return why;
    return {};
}

std::string Colours(const std::string& colours) {
    return "[VARDO.CFG]\nezycom=\"ezy\" ascii=\"txt\" ansi=\"txt\" avatar=\"txt\" userbase=\"users\" maxcallers=20\n"
           "colours=" + colours + "\n";
}

// The sample BBS of the demo.
std::string Sample(const std::string& colours) { return Colours(colours) + ReadFile(SourcePath("demo/sample-bbs.txt")); }

// Wide, low in contrast, a caller hidden, cells that are not the
// bulletin's, a heading read with a style sheet's square, and no icon:
// every check of the screen must find its fault here.
const char* kFaultyPage = R"(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">
<title>Faulty</title><style>html{background:#fff;color:#222}.faint{color:#aaa}.gone{visibility:hidden}
h1::before{content:"\25A0"}</style></head>
<body><h1>Faulty</h1><pre>A line wider than any phone ----------------------------------------------------------------------</pre>
<p class="faint">Grey on white</p>
<table class="calls"><thead><tr><th scope="col">Name</th></tr></thead><tbody>
<tr><th scope="row" class="gone">Nobody</th><td>Nowhere</td><td>1</td><td>Local</td><td>--------</td><td>00:00</td><td>00:01</td></tr>
</tbody></table></body></html>
)";

// On paper: activities done in white tiles whose background the printer
// drops, a faint line, two calls for the bulletin's ten, the second
// without the table's head, a line wider than the paper (the browser
// makes the page smaller), and sheets where one is allowed.
const char* kFaultyPrint = R"(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>Faulty print</title>
<style>abbr{background:#222;color:#fcfbf8;font-weight:700}.faint{color:#ddd;print-color-adjust:exact}.tall{height:600mm}
th,td{padding:0 1em}pre{white-space:pre}</style></head>
<body><p class="faint">Faint on paper</p>
<table><thead><tr><th>NAME</th><th>LOCATION</th><th>NODE</th><th>BAUD</th><th>DID WHAT</th><th>LOG ON</th><th>LOG OFF</th></tr></thead>
<tbody><tr><td>Ann</td><td>Kiel</td><td>1</td><td>2400</td><td><abbr>N</abbr>-<abbr>D</abbr>-----</td><td>10:00</td><td>10:05</td></tr></tbody></table>
<div class="tall"></div>
<table><tbody><tr><td>Bert</td><td>Bergen</td><td>2</td><td>9600</td><td>--------</td><td>11:00</td><td>11:05</td></tr></tbody></table>
<pre>A line wider than a sheet of A4 ===============================================================================================================================================================</pre>
</body></html>
)";

// The network's table with a caller the bulletin does not have, and one
// whose name is hidden: the network's checks must find both.
const char* kFaultyNetwork = R"(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">
<title>Faulty network</title><style>.gone{visibility:hidden}</style></head>
<body><main><section class="network"><h2 id="network">Across the network</h2>
<table class="net" aria-labelledby="network"><thead><tr><th scope="col">Caller</th><th scope="col">Board</th>
<th scope="col">Location</th><th scope="col">When</th></tr></thead><tbody>
<tr><th scope="row">Nobody</th><td>Nowhere BBS</td><td>Nowhere</td><td>1 Jan 00:00</td></tr>
<tr><th scope="row" class="gone">Hidden</th><td>Hidden BBS</td><td>Hidden</td><td>1 Jan 00:01</td></tr>
</tbody></table></section></main></body></html>
)";

// A terminal page with every fault its checks look for: no heading, no
// main landmark, a block that scrolls without taking the focus, no icon
// (the browser asks for /favicon.ico), the bulletin's text hidden from a
// screen reader in one place and from selection in another. ROWS: the
// bulletin's rows.
const char* kFaultyTerminal = R"(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">
<title>Faulty terminal</title><style>html,body{background:#000;color:#aaa}pre{overflow-x:auto;white-space:pre}
.c0{color:#000}.unselectable{user-select:none}</style></head>
<body><pre>ROWS</pre></body></html>
)";

struct BrowserCase {
    std::string name;
    std::string description;
    std::vector<std::string> args;
    std::vector<std::string> checks;  // page_in_browser.py's, beside those of every page
    bool terminal = false;            // its --html-terminal page checked too
    int sheets = 0;                   // the most A4 sheets its print may take (0: any)
    bool printOnly = false;           // its print alone (the screen is another case's)
    std::string network = "";         // the network's echo, as vdbbs describes it: read and shown
    // With --history: the days of made-up history before the logs' two
    // (vdbbs history), 0 for none; -1: no history.
    int historyDays = -1;
};

// The checks of the terminal page: all of the page's that do not look at
// a table of calls, and that the bulletin's text is all there.
const std::vector<std::string> kTerminalChecks = {"overflow", "name", "axe", "requests", "text"};
// What the callers' own colours may fail (light blue on black, black on
// black where a board has them): the page keeps them as they are.
const std::vector<std::string> kCallersColours = {"axe:color-contrast"};

// The network's echo with the longest texts its messages may carry, words
// too long for a phone's line, markup, codes and a location of none.
const char* kHostileNetwork = R"([JAM fsx_dat]
alias="WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW" board="<b>Bold</b> & Co BBS of the longest name there is" location="Llanfairpwllgwyngyllgogerychwyrndrobwllllantysiliogogogoch" system="x" address="x.example" ago=5 tzutc=0000
alias="|12Red|07 \x1B[5mBlink" board="Ctrl\x01A BBS" location="" system="x" address="x.example" ago=65
form=2 alias="Kali" city="" country="" board="Kali BBS" address="k.example" system="Linux" ago=125 tzutc=0800
)";

// VARDO.INI of a case that reads its network.
const char* kNetworkIni = "[interbbs]\narea = msgs/fsx_dat\nread = yes\n";

// A board of calls on Tuesday 4 June 2024 only: its history is one day.
const char* kOneDayBbs = R"([VARDO.CFG]
ezycom="ezy" ascii="txt" ansi="txt" avatar="txt" userbase="users" maxcallers=20
colours=15,15,1,11,1,15,15,9,7,8,15,1
[YESTER.BBS]
[TODAY.BBS]
node=1 name="Ann Lindqvist" alias="Annie" location="Uppsala, Sweden" baud=2400 logon=815 logoff=850 activity=--DR----
node=2 name="Bert Olsen" alias="Bo" location="Bergen, Norway" baud=14400 logon=1201 logoff=1240 activity=-U--S---
node=1 name="Ann Lindqvist" alias="Annie" location="Uppsala, Sweden" baud=2400 logon=2011 logoff=2050 activity=--D-----
[USERS.BBS]
flags=0x00 messages=10 uploads=1 downloads=2 uploadkb=100 downloadkb=200
[SYSINFO.BBS]
totalcalls=3
)";

// The board's history as --history keeps it, laid out before its run:
// days of made-up calls up to the day before its logs' (Sunday 2 June
// 2024).
void MakeUpHistory(const BbsFixture& bbs, int days) {
    if (days <= 0) return;
    RunOptions options;
    options.args = {"history", (bbs / "VARDO.DB").string(), std::to_string(days), "2024-06-02"};
    RunResult made = Run("vdbbs", options);
    ASSERT_EQ(made.exitCode, 0) << made.out << made.err;
}

// The boards with a history: a day of it, a month, a year.
std::vector<BrowserCase> HistoryCases(const std::string& sample) {
    const std::vector<std::string> history = {"--history", "--title", "The Sample BBS"};
    return {
        {"history_one_day", kOneDayBbs, {"--history"}, {}, false, 0, false, "", 0},
        // The network beside the history: both sections under the statistics.
        {"history_month", sample, history, {"requests"}, false, 0, false, ReadFile(SourcePath("demo/sample-network.txt")), 28},
        {"history_year_aliases", sample, {"--history", "-a"}, {"print"}, false, 0, false, "", 363},
    };
}

// The most A4 sheets a print of 200 callers may take, and of 200 with
// the longest names and places (vardo(1) says both).
constexpr int kSheetsForTwoHundredCallers = 5;
constexpr int kSheetsForTwoHundredLongest = 8;

// What the faulty terminal page must show.
const std::vector<std::string> kFaultyTerminalFinds = {"axe:landmark-one-main", "axe:page-has-heading-one", "axe:region",
                                                       "axe:scrollable-region-focusable", "requests", "text"};

// kFaultyTerminal with the rows of a bulletin's plain text: the statistics'
// first row drawn black on black and hidden from a screen reader, the
// first caller's line kept from selection.
std::string FaultyTerminal(const std::string& text) {
    std::vector<std::string> rows = SplitLines(text, "\n");
    rows.pop_back();
    rows[0] = " " + rows[0];
    std::string pre;
    for (size_t r = 0; r < rows.size(); ++r) {
        std::string row;
        for (char c : rows[r]) row += c == '<' ? std::string("&lt;") : c == '&' ? std::string("&amp;") : std::string(1, c);
        if (r == 4) row = "<span class=\"unselectable\">" + row + "</span>";
        if (rows[r].find("Today's calls") != std::string::npos) row = "<span class=\"c0\" aria-hidden=\"true\">" + row + "</span>";
        pre += (r ? "\n" : "") + row;
    }
    std::string page = kFaultyTerminal;
    return page.replace(page.find("ROWS"), 4, pre);
}

// 200 callers, each with the longest name and place there is.
std::string TwoHundredLongest() {
    std::string description = GeneratedDescription(100, 100, 200);
    for (const char* name : {"Ann Lindqvist", "Bert Olsen", "Clara Meyer", "Dmitri Volkov", "Eva Nowak", "Farid Haddad",
                             "Greta Holm", "Hugo Martin"})
        for (size_t at; (at = description.find(std::string("name=\"") + name)) != std::string::npos;)
            description.replace(at + 6, description.find('"', at + 6) - at - 6, "Alexandra Konstantinopoulou-Papadim");
    for (const char* place : {"Uppsala, Sweden", "Bergen, Norway", "Kiel, Germany", "Tver, Russia", "Lodz, Poland",
                              "Tunis, Tunisia", "Aarhus, Denmark", "Lyon, France"})
        for (size_t at; (at = description.find(place)) != std::string::npos;)
            description.replace(at, std::string_view(place).size(), "Alexandroupoli, Greece xx");
    return description;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The case's board, its logs last written on 3 and 4 June 2024, its
// network's echo and its history made up, after its run of vardo with the
// outputs asked for, at noon on 4 June (UTC).
const BbsFixture& LaidOut(std::vector<std::unique_ptr<BbsFixture>>& boards, const BrowserCase& c,
                          const std::vector<std::string>& outputs) {
    boards.push_back(std::make_unique<BbsFixture>(c.description));
    BbsFixture& bbs = *boards.back();
    SetLogTimes(bbs, UtcTime(2024, 6, 3, 20, 50), UtcTime(2024, 6, 4, 10, 30));
    MakeUpHistory(bbs, c.historyDays);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), outputs.begin(), outputs.end());
    if (!c.network.empty()) {
        WriteFile(bbs / "network.txt", c.network);
        RunOptions build;
        build.cwd = bbs.root();
        build.args = {"build", "network.txt", "msgs"};
        const RunResult built = test::Run("vdbbs", build);
        [&] { ASSERT_EQ(built.exitCode, 0) << c.name << ": " << built.err; }();
        WriteFile(bbs / "VARDO.INI", kNetworkIni);
        args.push_back("--network-bulletin");
    }
    RunOptions onTheDay;
    onTheDay.env = {{"TZ", "UTC0"}, {"SOURCE_DATE_EPOCH", std::to_string(UtcTime(2024, 6, 4, 12, 0))}};
    const RunResult run = bbs.RunVardo(args, onTheDay);
    // Fatal to the test, which asks HasFatalFailure().
    [&] { ASSERT_EQ(run.exitCode, 0) << c.name << ": " << run.out << run.err; }();
    return bbs;
}

std::string JsonList(const std::vector<std::string>& items) {
    std::string out = "[";
    for (const std::string& item : items) out += (out.size() > 1 ? ", " : "") + Quoted(item);
    return out + "]";
}

TEST(CallersPageInBrowser, FitsEveryScreenAndTextSizeReadsWellAndPrints) {
    if (std::string why = BrowserMissing(); !why.empty()) {
        if (BrowserRequired()) FAIL() << why;
        GTEST_SKIP() << why;
    }
    const std::vector<std::string> page = {"overflow", "hidden", "contrast", "cells", "name", "axe"};
    std::vector<BrowserCase> cases = {
        {"sample", Sample("15,15,1,11,1,15,15,9,7,8,15,1"), {"--title", "The Sample BBS \u2013 Oslo"}, {"requests", "print"}, true},
        {"sample_aliases_quick", Sample("15,15,1,11,1,15,15,9,7,8,15,1"), {"-a", "-q"}, {}},
        {"every_colour", FixtureText("colours"), {}, {}, true},
        {"bright_colours", Sample("14,14,11,10,13,14,14,11,15,15,15,14"), {}, {}, true},
        {"dark_colours", Sample("1,1,4,1,4,1,1,1,0,0,0,1"), {}, {"print"}, true},
        {"hostile_names", HostileBbs(), {"--title", "<Board> & a very long name that has to wrap somewhere on a phone"},
         {"print"}},
        {"hostile_aliases", HostileBbs(), {"-a"}, {}},
        {"rolled_up", FixtureText("repeats"), {"--collapse", "15"}, {"print"}},
        {"web_aliases_without_location_and_node", Sample("15,15,1,11,1,15,15,9,7,8,15,1"),
         {"--web-names", "alias", "--web-hide", "location,node"}, {"print"}, true},
        {"web_without_any_column", HostileBbs(), {"--web-hide", "baud,node,location"}, {"print"}},
        {"two_hundred_callers", GeneratedDescription(150, 150, 200), {}, {"print"}, true, kSheetsForTwoHundredCallers},
        {"two_hundred_longest", TwoHundredLongest(), {}, {"print"}, false, kSheetsForTwoHundredLongest, true},
        {"no_callers", FixtureText("empty"), {}, {"requests"}, true},
        {"sample_network", Sample("15,15,1,11,1,15,15,9,7,8,15,1"), {"--title", "The Sample BBS"}, {"print"}, false, 0, false,
         ReadFile(SourcePath("demo/sample-network.txt"))},
        {"hostile_network", HostileBbs(), {"-a"}, {}, false, 0, false, kHostileNetwork},
        {"dark_network", Sample("1,1,4,1,4,1,1,1,0,0,0,1"), {}, {}, false, 0, false, kHostileNetwork},
    };
    for (const BrowserCase& c : HistoryCases(Sample("15,15,1,11,1,15,15,9,7,8,15,1"))) cases.push_back(c);
    std::vector<std::unique_ptr<BbsFixture>> boards;
    std::string manifest = "{\"axe\": " + Quoted(kAxe.string()) + ", \"cases\": [\n";
    for (const BrowserCase& c : cases) {
        const BbsFixture& bbs = LaidOut(boards, c, {"--html", "page.html", "--html-terminal", "terminal.html", "--json",
                                                    "calls.json", "--text", "text.txt"});
        if (HasFatalFailure()) return;
        const std::string network = c.network.empty() ? "" : ", \"net\": " + Quoted((bbs / "txt/LASTNET.ASC").string());
        std::vector<std::string> checks = c.printOnly ? std::vector<std::string>{} : page;
        checks.insert(checks.end(), c.checks.begin(), c.checks.end());
        if (!c.network.empty()) checks.push_back("network");
        std::string sheets = c.sheets ? ", \"pages\": " + std::to_string(c.sheets) : "";
        manifest += "{\"name\": " + Quoted(c.name) + ", \"page\": " + Quoted((bbs / "page.html").string()) +
                    ", \"asc\": " + Quoted((bbs / "txt/LASTCALL.ASC").string()) + ", \"json\": " +
                    Quoted((bbs / "calls.json").string()) + network + ", \"checks\": " + JsonList(checks) + sheets +
                    ", \"expect\": []},\n";
        if (!c.terminal) continue;
        // Bright colours all read on black: there, nothing may fail.
        const bool readable = c.name == "bright_colours";
        manifest += "{\"name\": " + Quoted(c.name + "_terminal") + ", \"page\": " + Quoted((bbs / "terminal.html").string()) +
                    ", \"text\": " + Quoted((bbs / "text.txt").string()) + ", \"checks\": " + JsonList(kTerminalChecks) +
                    ", \"expect\": [], \"allow\": " + JsonList(readable ? std::vector<std::string>{} : kCallersColours) + "},\n";
    }
    TempDir dir;
    WriteFile(dir / "faulty.html", kFaultyPage);
    WriteFile(dir / "faulty_print.html", kFaultyPrint);
    WriteFile(dir / "faulty_terminal.html", FaultyTerminal(ReadFile(*boards.front() / "text.txt")));
    WriteFile(dir / "faulty_network.html", kFaultyNetwork);
    const auto sampleNetwork = std::find_if(cases.begin(), cases.end(), [](const BrowserCase& c) { return !c.network.empty(); });
    const std::string net = Quoted((*boards[static_cast<size_t>(sampleNetwork - cases.begin())] / "txt/LASTNET.ASC").string());
    manifest += "{\"name\": \"faulty_network\", \"page\": " + Quoted((dir / "faulty_network.html").string()) +
                ", \"net\": " + net + ", \"checks\": [\"hidden\", \"network\"], \"expect\": [\"hidden\", \"network\"], "
                "\"allow\": [\"overflow\"]},\n";
    const std::string asc = Quoted((*boards.front() / "txt/LASTCALL.ASC").string());
    const std::string json = Quoted((*boards.front() / "calls.json").string());
    manifest += "{\"name\": \"faulty\", \"page\": " + Quoted((dir / "faulty.html").string()) + ", \"asc\": " + asc +
                ", \"json\": " + json + ", \"checks\": [\"overflow\", \"hidden\", \"contrast\", \"cells\", \"name\", \"requests\"], "
                "\"expect\": [\"cells\", \"contrast\", \"hidden\", \"name\", \"overflow\", \"requests\"]},\n";
    manifest += "{\"name\": \"faulty_terminal\", \"page\": " + Quoted((dir / "faulty_terminal.html").string()) +
                ", \"text\": " + Quoted((*boards.front() / "text.txt").string()) + ", \"checks\": " + JsonList(kTerminalChecks) +
                ", \"expect\": " + JsonList(kFaultyTerminalFinds) + ", \"allow\": " + JsonList(kCallersColours) + "},\n";
    manifest += "{\"name\": \"faulty_print\", \"page\": " + Quoted((dir / "faulty_print.html").string()) + ", \"asc\": " +
                asc + ", \"checks\": [\"print\"], \"pages\": 1, \"expect\": [\"print:calls\", \"print:contrast\", "
                "\"print:done\", \"print:edge\", \"print:head\", \"print:sheets\"]}\n]}\n";
    WriteFile(dir / "manifest.json", manifest);

    RunResult checked = RunScript("page_in_browser.py", dir / "manifest.json");
    std::cout << checked.out << checked.err;
    if (checked.exitCode == 2 && !BrowserRequired()) GTEST_SKIP() << checked.out << checked.err;
    EXPECT_EQ(checked.exitCode, 0) << checked.out << checked.err;
    for (const BrowserCase& c : cases) {
        EXPECT_NE(checked.out.find("PASS " + c.name + ": no fault\n"), std::string::npos) << c.name;
        if (c.terminal) {
            EXPECT_NE(checked.out.find("PASS " + c.name + "_terminal: "), std::string::npos) << c.name;
        }
    }
    EXPECT_NE(checked.out.find("PASS bright_colours_terminal: no fault\n"), std::string::npos);
    EXPECT_NE(checked.out.find("PASS faulty: found cells, contrast, hidden, name, overflow, requests\n"), std::string::npos);
    EXPECT_NE(checked.out.find("PASS faulty_network: found hidden, network"), std::string::npos);
    EXPECT_NE(checked.out.find("PASS faulty_terminal: found "), std::string::npos);
    EXPECT_NE(checked.out.find("PASS faulty_print: found print:calls, print:contrast, print:done, print:edge, print:head, "
                               "print:sheets\n"),
              std::string::npos);
    for (const char* scheme : {"light", "dark"})
        EXPECT_NE(checked.out.find("SHEETS two_hundred_callers " + std::string(scheme) + " "), std::string::npos) << scheme;
}

// The History section of pages vardo wrote, in the chart checker's own
// session: every bar of its drawings stands out at 3:1 against the page in
// both schemes, with the board's colours or the page's own where those do
// not read, and nothing scrolls sideways from 320 pixels up at 100, 150
// and 200 % text.
TEST(HistorySectionInBrowser, BarsStandOutInBothSchemesAndNothingScrollsSideways) {
    if (std::string why = BrowserMissing(); !why.empty()) {
        if (BrowserRequired()) FAIL() << why;
        GTEST_SKIP() << why;
    }
    std::vector<BrowserCase> cases = HistoryCases(Sample("15,15,1,11,1,15,15,9,7,8,15,1"));
    cases.push_back({"history_dark_colours", Sample("1,1,4,1,4,1,1,1,0,0,0,1"), {"--history"}, {}, false, 0, false, "", 60});
    cases.push_back(
        {"history_bright_colours", Sample("14,14,11,10,13,14,14,11,15,15,15,14"), {"--history"}, {}, false, 0, false, "", 60});
    std::vector<std::unique_ptr<BbsFixture>> boards;
    std::string manifest = "{\"cases\": [\n";
    for (const BrowserCase& c : cases) {
        const BbsFixture& bbs = LaidOut(boards, c, {"--html", "page.html"});
        if (HasFatalFailure()) return;
        ASSERT_NE(ReadFile(bbs / "page.html").find("<section class=\"history\""), std::string::npos) << c.name;
        manifest += std::string(manifest.size() > 13 ? ",\n" : "") + "{\"name\": " + Quoted(c.name) +
                    ", \"page\": " + Quoted((bbs / "page.html").string()) + ", \"expect\": []}";
    }
    TempDir dir;
    WriteFile(dir / "manifest.json", manifest + "\n]}\n");
    RunResult checked = RunScript("history/chart_in_browser.py", dir / "manifest.json");
    std::cout << checked.out << checked.err;
    if (checked.exitCode == 2 && !BrowserRequired()) GTEST_SKIP() << checked.out << checked.err;
    EXPECT_EQ(checked.exitCode, 0) << checked.out << checked.err;
    for (const BrowserCase& c : cases) EXPECT_NE(checked.out.find("PASS " + c.name + ": no fault\n"), std::string::npos) << c.name;
}

}  // namespace
}  // namespace vd::test
