// The callers page of --html as a browser shows it: headless Chromium
// through WebDriver (Debian's chromium, chromium-driver and
// python3-selenium), driven by page_in_browser.py. One browser session
// checks every page, at phone, tablet and desktop widths, light and dark:
// nothing scrolls sideways, every caller's name, place and times are on
// the screen, every text reads at 4.5:1 or more, and the table's cells are
// the plain bulletin's callers. A page made wrong on purpose shows that
// each check can fail.
//
// Where the browser is missing the test is skipped, unless
// VARDO_BROWSER_REQUIRED (which make test sets) or VARDO_PACKAGE_REQUIRED
// says that everything make test installs is there: then it fails.
#include <gtest/gtest.h>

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

std::string BrowserMissing() {
    for (const char* program : {"/usr/bin/chromium", "/usr/bin/chromedriver"})
        if (!fs::exists(program)) return std::string(program) + " is not installed (scripts/install-deps.sh test installs it)";
    return PythonMissing("selenium");
}

std::string Colours(const std::string& colours) {
    return "[VARDO.CFG]\nezycom=\"ezy\" ascii=\"txt\" ansi=\"txt\" avatar=\"txt\" userbase=\"users\" maxcallers=20\n"
           "colours=" + colours + "\n";
}

// The sample BBS of the demo.
std::string Sample(const std::string& colours) { return Colours(colours) + ReadFile(SourcePath("demo/sample-bbs.txt")); }

// Wide, low in contrast, a caller hidden, and cells that are not the
// bulletin's: every check must find its fault here.
const char* kFaultyPage = R"(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">
<title>Faulty</title><style>html{background:#fff;color:#222}.faint{color:#aaa}.gone{visibility:hidden}</style></head>
<body><pre>A line wider than any phone ----------------------------------------------------------------------</pre>
<p class="faint">Grey on white</p>
<table class="calls"><thead><tr><th scope="col">Name</th></tr></thead><tbody>
<tr><th scope="row" class="gone">Nobody</th><td>Nowhere</td><td>1</td><td>Local</td><td>--------</td><td>00:00</td><td>00:01</td></tr>
</tbody></table></body></html>
)";

struct BrowserCase {
    std::string name;
    std::string description;
    std::vector<std::string> args;
};

TEST(CallersPageInBrowser, FitsEveryScreenAndReadsWellInBothSchemes) {
    if (std::string why = BrowserMissing(); !why.empty()) {
        if (BrowserRequired()) FAIL() << why;
        GTEST_SKIP() << why;
    }
    const std::vector<BrowserCase> cases = {
        {"sample", Sample("15,15,1,11,1,15,15,9,7,8,15,1"), {"--title", "The Sample BBS"}},
        {"sample_aliases_quick", Sample("15,15,1,11,1,15,15,9,7,8,15,1"), {"-a", "-q"}},
        {"every_colour", FixtureText("colours"), {}},
        {"bright_colours", Sample("14,14,11,10,13,14,14,11,15,15,15,14"), {}},
        {"dark_colours", Sample("1,1,4,1,4,1,1,1,0,0,0,1"), {}},
        {"hostile_names", HostileBbs(), {"--title", "<Board> & a very long name that has to wrap somewhere on a phone"}},
        {"hostile_aliases", HostileBbs(), {"-a"}},
        {"two_hundred_callers", GeneratedDescription(150, 150, 200), {}},
        {"no_callers", FixtureText("empty"), {}},
    };
    std::vector<std::unique_ptr<BbsFixture>> boards;
    std::string manifest = "{\"cases\": [\n";
    auto quoted = [](const fs::path& path) { return "\"" + path.string() + "\""; };
    for (const BrowserCase& c : cases) {
        boards.push_back(std::make_unique<BbsFixture>(c.description));
        BbsFixture& bbs = *boards.back();
        SetLogTimes(bbs, UtcTime(2024, 6, 3, 20, 50), UtcTime(2024, 6, 4, 10, 30));
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--html", "page.html"});
        RunResult run = bbs.RunVardo(args);
        ASSERT_EQ(run.exitCode, 0) << c.name << ": " << run.out << run.err;
        manifest += "{\"name\": \"" + c.name + "\", \"page\": " + quoted(bbs / "page.html") +
                    ", \"asc\": " + quoted(bbs / "txt/LASTCALL.ASC") + ", \"expect\": []},\n";
    }
    TempDir dir;
    WriteFile(dir / "faulty.html", kFaultyPage);
    manifest += "{\"name\": \"faulty\", \"page\": " + quoted(dir / "faulty.html") + ", \"asc\": " +
                quoted(*boards.front() / "txt/LASTCALL.ASC") + ", \"expect\": [\"cells\", \"contrast\", \"hidden\", \"overflow\"]}\n]}\n";
    WriteFile(dir / "manifest.json", manifest);

    RunResult checked = RunScript("page_in_browser.py", dir / "manifest.json");
    std::cout << checked.out << checked.err;
    if (checked.exitCode == 2 && !BrowserRequired()) GTEST_SKIP() << checked.out << checked.err;
    EXPECT_EQ(checked.exitCode, 0) << checked.out << checked.err;
    for (const BrowserCase& c : cases) EXPECT_NE(checked.out.find("PASS " + c.name + ": no fault\n"), std::string::npos) << c.name;
    EXPECT_NE(checked.out.find("PASS faulty: found cells, contrast, hidden, overflow\n"), std::string::npos);
}

}  // namespace
}  // namespace vd::test
