// The History section's charts: their sentences and numbers in memory, a
// page of them read by a strict HTML5 parser, and the page in a browser at
// every width and text size, light and dark.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

#include "generator/history/history_charts.h"
#include "generator/html_text.h"
#include "platform/cp437.h"
#include "tests/generator/history/history_test_support.h"
#include "tests/generator/web_pages.h"

namespace vd::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::days;

// A board's thirty days up to Tuesday 4 June 2024, a year of months, its
// hours and callers.
HistorySeries Month(const std::vector<std::string>& names = {"Ann Lindqvist", "Bert Olsen", "Clara Meyer"}) {
    HistorySeries s;
    s.anchor = Day(2024, 6, 4);
    s.start = Day(2023, 1, 1);
    // Days go in oldest first, so index 0 is 6 May and index 29 is the anchor itself. The pattern
    // gives 0 for d = 26, 13 and 0, which leaves three days without a call, the anchor among them.
    // The thirty values add up to 172.
    for (int d = 29; d >= 0; --d) s.perDay.push_back({s.anchor - days{d}, (d * 7) % 13});
    // Index 20 is d = 9, where the pattern gave 63 % 13 = 11. Putting 31 there makes one clear
    // busiest day and brings the sum to 172 - 11 + 31 = 192, which the summary test expects; a
    // change to either number must be carried over to that sentence.
    s.perDay[20].calls = 31;  // Sunday 26 May
    using std::chrono::months;
    for (int m = 11; m >= 0; --m) {
        // Subtracting months from a year and month carries over the year's end: June 2024 less 11
        // is July 2023, the first entry.
        const CallMonth month = std::chrono::year{2024} / std::chrono::June - months{m};
        // The oldest month gets the most calls, 100 + 11 * 10 = 210, and the twelve together make
        // 1,200 + 660 = 1,860.
        s.perMonth.push_back({month, 100 + m * 10});
        // The counts run 3, 2, 1, 0 three times over, 18 in all, so July 2023, November 2023 and
        // March 2024 tie for the most.
        s.newUsers.push_back({month, m % 4});
    }
    s.hourDays = 90;
    for (size_t h = 0; h < 24; ++h) s.logonsByHour[h] = static_cast<int64_t>((h * 5) % 17);
    // The pattern stays below 17, so 40 makes 20:00 the busiest hour beyond doubt. The day's sum
    // becomes 190 - 15 + 40 = 215.
    s.logonsByHour[20] = 40;
    int64_t calls = 42;
    // The series holds names in code page 437, hence the conversion. Calls fall by one from 42 in
    // the order given, so the first name is the top caller.
    for (const std::string& name : names) s.topCallers.push_back({Utf8ToCp437(name), Utf8ToCp437(name + " alias"), calls--});
    return s;
}

// A board on its first day: the start is the anchor, and days and months have a single entry. The
// three calls agree throughout, 1 + 2 by hour and 2 + 1 by caller, so the sentences can be checked
// against one another.
HistorySeries OneDay() {
    HistorySeries s;
    s.anchor = s.start = Day(2024, 6, 4);
    s.perDay = {{s.anchor, 3}};
    s.perMonth = {{std::chrono::year{2024} / std::chrono::June, 3}};
    s.newUsers = {{std::chrono::year{2024} / std::chrono::June, 2}};
    s.hourDays = 1;
    s.logonsByHour[9] = 1;
    s.logonsByHour[20] = 2;
    s.topCallers = {{"Ann", "Annie", 2}, {"Bert", "Bertie", 1}};
    return s;
}

// Counts matches that do not overlap, since the search resumes after the whole of the last one.
// The part must not be empty: the position would then never move on and the loop would not end.
size_t Occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

TEST(HistorySummaries, SayWhatEachChartShows) {
    const HistorySeries s = Month();
    HistorySummaries summary = Summarise(s, false);
    EXPECT_EQ(summary.perDay, "192 calls in the last 30 days, 6.4 a day; the busiest day was Sunday 26 May 2024 with 31.");
    EXPECT_EQ(summary.perMonth, "1,860 calls in the last 12 months; the busiest month was July 2023 with 210.");
    const int64_t hours = s.HourTotal();
    // Adding half the divisor before the whole-number division rounds to the nearest percent:
    // (4000 + 107) / 215 = 19, where plain division would give 18.
    EXPECT_EQ(summary.byHour, "Busiest hour 20:00\u201321:00, " + std::to_string((4000 + hours / 2) / hours) +
                                  "\u00A0% of the " + std::to_string(hours) + " calls in the last 90 days.");
    EXPECT_EQ(summary.topCallers, "Ann Lindqvist called most often in the last 30 days: 42 times.");
    // The second argument chooses the alias over the name; the rest of the sentence stays the
    // same.
    EXPECT_EQ(Summarise(s, true).topCallers, "Ann Lindqvist alias called most often in the last 30 days: 42 times.");
    // Three months share the highest count of 3, and the earliest of them must be the one named.
    EXPECT_EQ(summary.newUsers, "18 new users in the last 12 months, the most in July 2023 (3).");

    HistorySummaries first = Summarise(OneDay(), false);
    EXPECT_EQ(first.perDay, "3 calls on Tuesday 4 June 2024.");
    EXPECT_EQ(first.perMonth, "3 calls in June 2024.");
    // Two of three calls is 66.7 percent, shown rounded as 67.
    EXPECT_EQ(first.byHour, "Busiest hour 20:00\u201321:00, 67\u00A0% of the 3 calls on Tuesday 4 June 2024.");
    EXPECT_EQ(first.topCallers, "Ann called most often on Tuesday 4 June 2024: 2 times.");
    EXPECT_EQ(first.newUsers, "2 new users in June 2024.");

    // A count of zero has its own wording, not a sentence with the number 0 in it.
    HistorySeries quiet = OneDay();
    quiet.newUsers[0].count = 0;
    EXPECT_EQ(Summarise(quiet, false).newUsers, "No new users in June 2024.");
}

TEST(HistoryCharts, DrawEachSeriesWithItsNumbersInATable) {
    const std::string html = HistorySectionHtml(Month(), false);
    // A reverse search limited to position 0 can match only at the start, so this asserts how the
    // section begins.
    EXPECT_EQ(html.rfind("<section class=\"history\" aria-labelledby=\"history\">\n<h2 id=\"history\">History</h2>\n", 0), 0u);
    EXPECT_EQ(Occurrences(html, "<figure>"), 5u);
    EXPECT_EQ(Occurrences(html, "<div class=\"numbers\"><table>"), 4u) << "days, months, hours, new users";
    // The top callers' table is its figure's only content: the figure's
    // heading names it, not a caption of its own (as the Nu checker asks).
    EXPECT_EQ(Occurrences(html, "<figcaption><h3 id=\"history-top\">Most frequent callers</h3>"), 1u);
    EXPECT_EQ(Occurrences(html, "<table class=\"top\" aria-labelledby=\"history-top\">\n<thead>"), 1u);
    // The drawings are hidden from screen readers, which is why the tables counted above must
    // carry the same numbers.
    EXPECT_EQ(Occurrences(html, "<div class=\"plot\" aria-hidden=\"true\"><svg"), 4u);
    // A bar for every day with a call, its words in its tooltip.
    EXPECT_NE(html.find("<title>Sunday 26 May 2024: 31</title>"), std::string::npos);
    EXPECT_NE(html.find("<th scope=\"row\"><time datetime=\"2024-05-26\">Sunday 26 May 2024</time></th><td>31</td>"), std::string::npos);
    EXPECT_NE(html.find("<th scope=\"row\"><time datetime=\"2023-07\">July 2023</time></th><td>210</td>"), std::string::npos);
    EXPECT_NE(html.find("<th scope=\"row\">20:00\u201321:00</th><td>40</td>"), std::string::npos);
    EXPECT_NE(html.find("<span>00:00</span><span>12:00</span><span>24:00</span>"), std::string::npos);
    EXPECT_NE(html.find("<span>Jul 2023</span><span>Jun 2024</span>"), std::string::npos);
    // The axis names only its two ends: 4 June less 29 days is 6 May.
    EXPECT_NE(html.find("<span>6 May</span><span>4 Jun</span>"), std::string::npos);
    EXPECT_NE(html.find("<th scope=\"row\">Ann Lindqvist</th><td><span class=\"bar\"><svg"), std::string::npos);
    // The section must stand alone: no script, link or outside resource, and no text inside the
    // drawings.
    for (const char* never : {"<script", "href", "<image", "<use", "url(", "<text", "<foreignObject"})
        EXPECT_EQ(html.find(never), std::string::npos) << never;
}

TEST(HistoryCharts, AHistoryOfOneDayShowsWhatItHasWithoutEmptyFrames) {
    const std::string html = HistorySectionHtml(OneDay(), false);
    // One day, one month: the sentence and the table say it; only the
    // hours, of which there are 24, are drawn.
    EXPECT_EQ(Occurrences(html, "<div class=\"plot\""), 1u);
    EXPECT_NE(html.find("<h3>Busiest hours</h3>"), std::string::npos);
    EXPECT_EQ(Occurrences(html, "<div class=\"numbers\"><table>"), 4u);

    HistorySeries quiet = OneDay();
    quiet.newUsers[0].count = 0;
    const std::string none = HistorySectionHtml(quiet, false);
    // New users come last, so everything from the final figure to the end can be compared exactly.
    // That proves there is neither a drawing nor a table after the sentence.
    const size_t last = none.rfind("<figure>");
    EXPECT_EQ(none.substr(last), "<figure>\n<figcaption><h3>New users per month</h3><p>No new users in June 2024.</p></figcaption>\n"
                                 "</figure>\n</div>\n</section>\n");
}

// As the callers page shows them: control bytes as the PC's glyphs.
TEST(HistoryCharts, EscapeNamesAndShowControlBytesAsThePcsGlyphs) {
    const std::string html = HistorySectionHtml(Month({"<b>Bold & \"Loud\"</b>", std::string("Bell\x07") + "Ringer"}), false);
    EXPECT_NE(html.find("&lt;b&gt;Bold &amp; &quot;Loud&quot;&lt;/b&gt;"), std::string::npos);
    EXPECT_EQ(html.find("<b>"), std::string::npos);
    EXPECT_NE(html.find("Bell\u2022Ringer"), std::string::npos);
}

// A page of the charts alone, with the page's colours in both schemes.
std::string TestPage(const HistorySeries& s, bool aliases, const std::string& extraStyle = "") {
    // The extra style goes after the charts' own, so at equal weight its rules win; the faulty
    // page depends on this order.
    const std::string style =
        ":root{color-scheme:light dark;--bg:#FCFBF8;--fg:#1B1D22;--muted:#52565E;--line:#D6D2CA;--heads:#0000AA;--stat:#0000AA;"
        "--name:#1B1D22}\n@media (prefers-color-scheme:dark){:root{--bg:#111318;--fg:#E8E6E1;--muted:#A3A8B1;--line:#30343D;"
        "--heads:#55FFFF;--stat:#55FFFF;--name:#E8E6E1}}\n*{box-sizing:border-box}\nhtml{background:var(--bg);color:var(--fg)}\n"
        "body{max-width:70rem;margin:0 auto;padding:1.5rem 1rem 3rem;font:1rem/1.5 system-ui,sans-serif}\n"
        "h1{margin:0;font-size:1.9rem}\nh2{margin:0 0 1rem;font-size:1.05rem;color:var(--heads)}\n"
        "table{border-collapse:collapse}\ncaption{text-align:left}\nth,td{padding:.4rem .55rem;text-align:left;vertical-align:baseline}\n" +
        std::string(HistoryChartsStyle()) + extraStyle;
    const std::string icon = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 16 16\"><rect width=\"16\" height=\"16\"/></svg>";
    return HtmlPageStart({"The board's history", "The board's history, drawn", "light dark", style, icon}) + "<main>\n<h1>The Test BBS</h1>\n" +
           HistorySectionHtml(s, aliases) + "</main>\n</body>\n</html>\n";
}

struct PageCase {
    std::string name;
    std::string page;
    std::vector<std::string> expect;  // the faults a page made wrong on purpose must show
};

std::vector<PageCase> Pages() {
    // Thirty-five wide letters without a space give the layout no place between words to break the
    // line.
    const std::string longName = std::string(35, 'W');
    return {
        {"month", TestPage(Month(), false), {}},
        {"aliases", TestPage(Month(), true), {}},
        {"long_names",
         TestPage(Month({longName, "Alexandra Konstantinopoulou", "<Board> & \"friends\"", "A", "B", "C", "D", "E", "F", "G"}), false),
         {}},
        {"one_day", TestPage(OneDay(), false), {}},
        // Faint bars and a drawing that will not shrink: the checks must see both.
        {"faulty", TestPage(Month(), false, ".history svg{fill:#e8e8e8}.history .plot svg{min-width:900px}\n"), {"bars", "overflow"}},
    };
}

TEST(HistoryChartPage, IsStrictHtmlWithItsFiguresMadeAsTheySayTheyAre) {
    if (std::string why = PythonMissing("html5lib"); !why.empty()) GTEST_SKIP() << why;
    TempDir dir;
    // VARDO_HISTORY_PAGES=DIR keeps the pages there, to look at them.
    const char* keep = std::getenv("VARDO_HISTORY_PAGES");
    // The faulty page must pass here too: its faults are in colour and width, which show only in a
    // browser.
    for (const PageCase& c : Pages()) {
        WriteFile(dir / (c.name + ".html"), c.page);
        if (keep) WriteFile(fs::path(keep) / (c.name + ".html"), c.page);
        RunResult read = RunScript("history/chart_page.py", dir / (c.name + ".html"));
        EXPECT_EQ(read.exitCode, 0) << c.name << ": " << read.out << read.err;
        EXPECT_EQ(read.out.rfind("OK 5 figures, ", 0), 0u) << c.name << ": " << read.out;
    }
    // A page that breaks the rules is refused, so the reader can fail.
    WriteFile(dir / "fetching.html", TestPage(OneDay(), false) + "<svg viewBox=\"0 0 1 1\"><image href=\"x.png\"/></svg>");
    EXPECT_NE(RunScript("history/chart_page.py", dir / "fetching.html").exitCode, 0);
    std::string bare = TestPage(Month(), false);
    // The first table of numbers is turned into an HTML comment. The opening mark goes in first,
    // so that the second search starts from it and finds the same table's end; 14 is the length of
    // the closing tags, which puts the end mark after them.
    bare.replace(bare.find("<div class=\"numbers\"><table>"), 0, "<!--");
    bare.replace(bare.find("</table></div>", bare.find("<!--")) + 14, 0, "-->");
    WriteFile(dir / "bare.html", bare);
    RunResult bareRead = RunScript("history/chart_page.py", dir / "bare.html");
    // Code 4 exactly, so that a script failing for some other reason does not count as a refusal.
    EXPECT_EQ(bareRead.exitCode, 4) << bareRead.out << bareRead.err;
}

// Being set is enough, even to an empty value. A missing browser then fails the test where it
// would otherwise be skipped.
bool BrowserRequired() {
    return std::getenv("VARDO_BROWSER_REQUIRED") != nullptr || std::getenv("VARDO_PACKAGE_REQUIRED") != nullptr;
}

TEST(HistoryChartPage, FitsEveryScreenAtEveryTextSizeAndReadsWellInBothSchemes) {
    std::string why = PythonMissing("selenium");
    for (const char* program : {"/usr/bin/chromium", "/usr/bin/chromedriver"})
        if (!fs::exists(program)) why = std::string(program) + " is not installed (scripts/install-deps.sh test installs it)";
    if (!why.empty()) {
        // FAIL returns from the test, so the skip below it is reached only when no browser is
        // required.
        if (BrowserRequired()) FAIL() << why;
        GTEST_SKIP() << why;
    }
    TempDir dir;
    std::string manifest = "{\"cases\": [\n";
    const std::vector<PageCase> pages = Pages();
    for (size_t k = 0; k < pages.size(); ++k) {
        WriteFile(dir / (pages[k].name + ".html"), pages[k].page);
        std::string expect;
        for (const std::string& e : pages[k].expect) expect += (expect.empty() ? "\"" : ", \"") + e + "\"";
        // Names, paths and faults go into the JSON unescaped, so they must hold no quotes or
        // backslashes. The last case gets no comma after it.
        manifest += "{\"name\": \"" + pages[k].name + "\", \"page\": \"" + (dir / (pages[k].name + ".html")).string() +
                    "\", \"expect\": [" + expect + "]}" + (k + 1 < pages.size() ? ",\n" : "\n");
    }
    WriteFile(dir / "manifest.json", manifest + "]}\n");
    RunResult checked = RunScript("history/chart_in_browser.py", dir / "manifest.json");
    std::cout << checked.out << checked.err;
    // Exit code 2 counts as a skip only while the browser is optional; otherwise it falls through
    // and fails the check below.
    if (checked.exitCode == 2 && !BrowserRequired()) GTEST_SKIP() << checked.out << checked.err;
    EXPECT_EQ(checked.exitCode, 0) << checked.out << checked.err;
    // A good exit code alone is not enough: a page left out of the run would have no PASS line.
    // For the faulty page, PASS means that its faults were found.
    for (const PageCase& c : pages) {
        const std::string line = c.expect.empty() ? "PASS " + c.name + ": no fault\n" : "PASS " + c.name + ": found ";
        EXPECT_NE(checked.out.find(line), std::string::npos) << c.name;
    }
}

}  // namespace
}  // namespace vd::test
