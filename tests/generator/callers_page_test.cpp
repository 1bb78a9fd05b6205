// The callers page of --html, read back by a strict HTML5 parser (Debian's
// python3-html5lib, through page_table.py): a table of the bulletin's
// callers, cell for cell but with names and places whole, grouped under
// the days the logs were written ("Today" and "Yesterday" where the clock
// agrees), with everything a caller typed escaped. How it looks in a
// browser is page_browser_test's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "generator/console.h"
#include "generator/generator.h"
#include "tests/generator/web_pages.h"
#include "tests/support/bbs_fixture.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/test_support.h"

namespace vd::test {
namespace {

namespace fs = std::filesystem;

// What page_table.py reports, by kind of line, in order.
using PageLines = std::map<std::string, std::vector<std::string>>;

// Runs the parser script on the page and files each line of its output under the word before the
// first blank: "TITLE x" is stored as "x" under TITLE. Lines of one kind keep their order, but the
// order between kinds is lost. The checks are EXPECT because gtest's ASSERT cannot be used in a
// function that returns a value.
PageLines ReadPage(const fs::path& html) {
    RunResult parsed = RunScript("page_table.py", html);
    EXPECT_EQ(parsed.exitCode, 0) << parsed.out << parsed.err;
    PageLines lines;
    for (const std::string& line : SplitLines(parsed.out, "\n")) {
        size_t blank = line.find(' ');
        if (blank != std::string::npos) lines[line.substr(0, blank)].push_back(line.substr(blank + 1));
    }
    return lines;
}

// Turns the JSON into one line for each value, with its path in front, such as
// callers[0].day="today", so that the tests can pick values out with a regular expression.
std::vector<std::string> Flat(const fs::path& json) {
    RunResult flat = RunScript("json_flat.py", json);
    EXPECT_EQ(flat.exitCode, 0) << flat.err;
    return SplitLines(flat.out, "\n");
}

// page_table.py's lines of these kinds, in their order.
std::vector<std::string> Ordered(const fs::path& html, const std::vector<std::string>& kinds) {
    std::vector<std::string> lines;
    for (const std::string& line : SplitLines(RunScript("page_table.py", html).out, "\n"))
        for (const std::string& kind : kinds)
            if (line.starts_with(kind + " ")) lines.push_back(line);
    return lines;
}

// The clock at a moment, for vardo's run (SOURCE_DATE_EPOCH).
std::pair<std::string, std::string> Clock(std::time_t moment) { return {"SOURCE_DATE_EPOCH", std::to_string(moment)}; }

// regex_match needs the pattern to cover the whole line, so a pattern must spell out the path and
// both quotes. Lines that do not match are passed over, and the chosen group of the others is
// returned in their order.
std::vector<std::string> Matching(const std::vector<std::string>& lines, const std::regex& pattern, int group = 1) {
    std::vector<std::string> found;
    std::smatch m;
    for (const std::string& line : lines)
        if (std::regex_match(line, m, pattern)) found.push_back(m[group]);
    return found;
}

// The numbers of the plain bulletin's statistics, left to right, row by row.
std::vector<std::string> AsciiStatistics(const Bytes& asc) {
    std::vector<std::string> values;
    // A label, any blanks, then a number in brackets. The label is matched lazily so that the
    // blanks that pad it stay outside: "Uploads   (12)" gives "Uploads|12".
    std::regex number(R"(([A-Za-z'][A-Za-z' ]*?) *\((-?\d+)\))");
    for (const std::string& row : AsciiRows(asc)) {
        if (row.find('(') == std::string::npos) continue;
        for (std::sregex_iterator it(row.begin(), row.end(), number), end; it != end; ++it)
            values.push_back((*it)[1].str() + "|" + (*it)[2].str());
    }
    return values;
}

// The expected wording for the activity letters, written out here so that the page's own table is
// checked against a second source.
const std::map<std::string, std::string> kMeanings = {{"N", "New User"},  {"U", "Upload"},    {"D", "Download"},
                                                       {"R", "Read Mail"}, {"S", "Sent Mail"}, {"O", "Outside"},
                                                       {"C", "Chatted"},   {"P", "Paged"}};

struct PageCase {
    std::string name;
    std::string description;
    std::vector<std::string> args;
    std::string title = "Last callers";
};

// gtest prints a parameter with this operator, so a failure shows the short name and not the whole
// description of the board.
std::ostream& operator<<(std::ostream& out, const PageCase& c) { return out << c.name; }

class CallersPage : public testing::TestWithParam<PageCase> {};

TEST_P(CallersPage, ListsTheBulletinsCallersUnderTheirDays) {
    if (std::string why = PythonMissing("html5lib"); !why.empty()) GTEST_SKIP() << why;
    const PageCase& c = GetParam();
    BbsFixture bbs(c.description);
    SetLogTimes(bbs, UtcTime(2024, 6, 3, 20, 50, 12), UtcTime(2024, 6, 4, 10, 30, 45));
    RunOptions options;
    options.env = {{"TZ", kCentralEurope}, Clock(UtcTime(2024, 6, 4, 12, 0))};
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--html", "page.html", "--json", "calls.json"});
    RunResult run = bbs.RunVardo(args, options);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;

    PageLines page = ReadPage(bbs / "page.html");
    EXPECT_EQ(page["ENCODING"], std::vector<std::string>{"utf-8"});
    EXPECT_EQ(page["LANG"], std::vector<std::string>{"en"});
    EXPECT_EQ(page["TITLE"], std::vector<std::string>{c.title});
    EXPECT_EQ(page["DESCRIPTION"], std::vector<std::string>{c.title + ": who called today and yesterday, what each caller "
                                                                      "did, and the board's statistics."});
    ASSERT_EQ(page["ICON"].size(), 1u);
    EXPECT_TRUE(std::regex_match(page["ICON"][0], std::regex("<svg xmlns=\"http://www.w3.org/2000/svg\" .*<rect .*/></svg>")))
        << page["ICON"][0];
    EXPECT_EQ(page["H1"], std::vector<std::string>{c.title});
    EXPECT_EQ(page["UPDATED"], std::vector<std::string>{"2024-06-04T12:30:45+02:00|Tuesday 4 June 2024 at 12:30 UTC+02:00"});

    Bytes asc = ReadFile(bbs / "txt/LASTCALL.ASC");
    EXPECT_EQ(Ordered(bbs / "page.html", {"CALLER", "MARK"}), PageCallers(asc, Flat(bbs / "calls.json")));

    // Each call stands under the heading of the day the JSON gives it.
    RunResult parsed = RunScript("page_table.py", bbs / "page.html");
    std::vector<std::string> headings;
    std::string heading;
    for (const std::string& line : SplitLines(parsed.out, "\n")) {
        if (line.starts_with("DAY ")) heading = line.substr(4);
        else if (line.starts_with("CALLER ")) headings.push_back(heading);
    }
    std::vector<std::string> expected;
    for (const std::string& day : Matching(Flat(bbs / "calls.json"), std::regex(R"re(callers\[\d+\]\.day="(\w+)")re")))
        expected.push_back(day == "today" ? "Today, Tuesday 4 June 2024|2024-06-04" : "Yesterday, Monday 3 June 2024|2024-06-03");
    EXPECT_EQ(headings, expected);
    // A heading for each day, not for each call.
    const std::vector<std::string>& days = page["DAY"];
    EXPECT_EQ(std::set<std::string>(days.begin(), days.end()).size(), days.size());

    // Each letter done is marked up with its meaning; "-" is plain.
    size_t letters = 0;
    for (const std::string& caller : page["CALLER"]) {
        const std::vector<std::string> cells = SplitLines(caller, "\t");
        const std::string& activity = cells.at(cells.size() - 3);
        letters += activity.size() - std::count(activity.begin(), activity.end(), '-');
    }
    EXPECT_EQ(page["ABBR"].size(), letters);
    for (const std::string& abbr : page["ABBR"]) {
        ASSERT_EQ(abbr[1], '=') << abbr;
        EXPECT_EQ(kMeanings.at(abbr.substr(0, 1)), abbr.substr(2)) << abbr;
    }
    std::vector<std::string> key;
    for (const char* letter : {"N", "U", "D", "R", "S", "O", "C", "P"}) key.push_back(letter + ("=" + kMeanings.at(letter)));
    EXPECT_EQ(page["KEY"], key);
    EXPECT_EQ(page["STAT"], AsciiStatistics(asc));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CallersPage,
    testing::Values(PageCase{"three_full", FixtureText("three"), {}},
                    PageCase{"colours_aliases_quick", FixtureText("colours"), {"-A", "-Q"}},
                    PageCase{"hostile_names", HostileBbs(), {"--title", "<Board> & \"Co\""}, "<Board> & \"Co\""},
                    PageCase{"hostile_aliases", HostileBbs(), {"-a"}},
                    PageCase{"two_hundred_callers", GeneratedDescription(150, 150, 200), {}},
                    PageCase{"filtered_and_rolled_up", GeneratedDescription(40, 40, 25), {"--hide-local", "--collapse", "30"}},
                    PageCase{"rolled_up_and_marked", FixtureText("repeats"), {"--collapse", "15", "--title", "Board \u2013 \u20AC"},
                             "Board \u2013 \u20AC"},
                    PageCase{"web_aliases_without_location_and_baud", HostileBbs(),
                             {"--web-names", "alias", "--web-hide", "location,baud"}},
                    PageCase{"web_names_without_any_column", HostileBbs(), {"-a", "--web-names=name", "--web-hide=node,baud,location"}},
                    PageCase{"no_callers", FixtureText("empty"), {}}),
    [](const testing::TestParamInfo<PageCase>& param) { return param.param.name; });

struct DateCase {
    std::string name;
    std::string timeZone;
    std::time_t yesterday, today;  // when the logs last changed
    std::string updated;           // UPDATED as the page says it
    std::string todayHeading, yesterdayHeading;
    std::time_t clock = 0;  // when the page is made; 0: when TODAY.BBS last changed
};

std::ostream& operator<<(std::ostream& out, const DateCase& c) { return out << c.name; }

class PageDates : public testing::TestWithParam<DateCase> {};

TEST_P(PageDates, AreTheLocalDaysTheLogsLastChanged) {
    if (std::string why = PythonMissing("html5lib"); !why.empty()) GTEST_SKIP() << why;
    const DateCase& c = GetParam();
    BbsFixture bbs(FixtureText("three"));
    SetLogTimes(bbs, c.yesterday, c.today);
    RunOptions options;
    options.env = {{"TZ", c.timeZone}, Clock(c.clock ? c.clock : c.today)};
    ASSERT_EQ(bbs.RunVardo({"--html", "page.html", "--json", "calls.json"}, options).exitCode, 0);
    PageLines page = ReadPage(bbs / "page.html");
    EXPECT_EQ(page["UPDATED"], std::vector<std::string>{c.updated});
    EXPECT_EQ(page["DAY"], (std::vector<std::string>{c.todayHeading, c.yesterdayHeading}));

    std::vector<std::string> json = Flat(bbs / "calls.json");
    EXPECT_EQ(Matching(json, std::regex(R"re(updated="(.*)")re")), std::vector<std::string>{c.updated.substr(0, c.updated.find('|'))});
    std::string today = c.todayHeading.substr(c.todayHeading.find('|') + 1);
    std::string yesterday = c.yesterdayHeading.substr(c.yesterdayHeading.find('|') + 1);
    EXPECT_EQ(Matching(json, std::regex(R"re(callers\[\d+\]\.date="(.*)")re")), (std::vector<std::string>{today, today, yesterday}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PageDates,
    testing::Values(
        DateCase{"CentralEuropeanSummer", kCentralEurope, UtcTime(2024, 6, 3, 20, 50), UtcTime(2024, 6, 4, 10, 30, 5),
                 "2024-06-04T12:30:05+02:00|Tuesday 4 June 2024 at 12:30 UTC+02:00", "Today, Tuesday 4 June 2024|2024-06-04",
                 "Yesterday, Monday 3 June 2024|2024-06-03"},
        // 23:30 on New Year's Eve in UTC is already the new year in Oslo.
        DateCase{"CentralEuropeanNewYear", kCentralEurope, UtcTime(2024, 12, 31, 12, 0), UtcTime(2024, 12, 31, 23, 30),
                 "2025-01-01T00:30:00+01:00|Wednesday 1 January 2025 at 00:30 UTC+01:00", "Today, Wednesday 1 January 2025|2025-01-01",
                 "Yesterday, Tuesday 31 December 2024|2024-12-31"},
        // Two in the morning in UTC is still the evening before in Newfoundland.
        DateCase{"NewfoundlandHalfHour", "NST3:30NDT,M3.2.0,M11.1.0", UtcTime(2024, 6, 2, 20, 0), UtcTime(2024, 6, 4, 2, 0),
                 "2024-06-03T23:30:00-02:30|Monday 3 June 2024 at 23:30 UTC-02:30", "Today, Monday 3 June 2024|2024-06-03",
                 "Yesterday, Sunday 2 June 2024|2024-06-02"},
        DateCase{"Utc", "UTC0", UtcTime(2000, 2, 28, 23, 59, 59), UtcTime(2000, 2, 29, 0, 0),
                 "2000-02-29T00:00:00+00:00|Tuesday 29 February 2000 at 00:00 UTC", "Today, Tuesday 29 February 2000|2000-02-29",
                 "Yesterday, Monday 28 February 2000|2000-02-28"},
        // A log touched after the other (restored from a backup, say): the
        // later change is when the data last changed, and yesterday stays
        // the day before today. Made on the day of that change, the page
        // calls today's log yesterday's and the one before by its date.
        DateCase{"YesterdayTouchedLast", "UTC0", UtcTime(2024, 6, 5, 8, 0), UtcTime(2024, 6, 4, 18, 0),
                 "2024-06-05T08:00:00+00:00|Wednesday 5 June 2024 at 08:00 UTC", "Yesterday, Tuesday 4 June 2024|2024-06-04",
                 "Monday 3 June 2024|2024-06-03", UtcTime(2024, 6, 5, 8, 0)},
        // Files copied without their times: both logs changed at one moment.
        DateCase{"CopiedTogetherInALeapYear", "UTC0", UtcTime(2024, 3, 1, 12, 0), UtcTime(2024, 3, 1, 12, 0),
                 "2024-03-01T12:00:00+00:00|Friday 1 March 2024 at 12:00 UTC", "Today, Friday 1 March 2024|2024-03-01",
                 "Yesterday, Thursday 29 February 2024|2024-02-29"},
        DateCase{"CopiedTogetherOnNewYearsDay", "UTC0", UtcTime(2025, 1, 1, 9, 0), UtcTime(2025, 1, 1, 9, 0, 30),
                 "2025-01-01T09:00:30+00:00|Wednesday 1 January 2025 at 09:00 UTC", "Today, Wednesday 1 January 2025|2025-01-01",
                 "Yesterday, Tuesday 31 December 2024|2024-12-31"},
        DateCase{"CopiedTogetherInACommonYear", "UTC0", UtcTime(2023, 3, 1, 7, 0), UtcTime(2023, 3, 1, 7, 0),
                 "2023-03-01T07:00:00+00:00|Wednesday 1 March 2023 at 07:00 UTC", "Today, Wednesday 1 March 2023|2023-03-01",
                 "Yesterday, Tuesday 28 February 2023|2023-02-28"},
        // The first second a 32-bit time_t cannot hold, and the day before.
        DateCase{"PastTheEndOfThirtyTwoBitTime", "UTC0", UtcTime(2038, 1, 18, 22, 7), UtcTime(2038, 1, 19, 3, 14, 8),
                 "2038-01-19T03:14:08+00:00|Tuesday 19 January 2038 at 03:14 UTC", "Today, Tuesday 19 January 2038|2038-01-19",
                 "Yesterday, Monday 18 January 2038|2038-01-18"},
        DateCase{"CopiedTogetherInACentury", "UTC0", UtcTime(2100, 3, 1, 7, 0), UtcTime(2100, 3, 1, 7, 0),
                 "2100-03-01T07:00:00+00:00|Monday 1 March 2100 at 07:00 UTC", "Today, Monday 1 March 2100|2100-03-01",
                 "Yesterday, Sunday 28 February 2100|2100-02-28"}),
    [](const testing::TestParamInfo<DateCase>& param) { return param.param.name; });

TEST(PageDates, ARunWithoutANewCallWritesTheSamePageThatDay) {
    BbsFixture bbs(FixtureText("three"));
    SetLogTimes(bbs, UtcTime(2024, 6, 3, 20, 50), UtcTime(2024, 6, 4, 10, 30));
    RunOptions morning, night;
    morning.env = {{"TZ", "UTC0"}, Clock(UtcTime(2024, 6, 4, 10, 31))};
    night.env = {{"TZ", "UTC0"}, Clock(UtcTime(2024, 6, 4, 23, 59, 59))};
    ASSERT_EQ(bbs.RunVardo({"--html", "first.html", "--json", "first.json"}, morning).exitCode, 0);
    ASSERT_EQ(bbs.RunVardo({"--html", "second.html", "--json", "second.json"}, night).exitCode, 0);
    EXPECT_EQ(ReadFile(bbs / "second.html"), ReadFile(bbs / "first.html"));
    EXPECT_EQ(ReadFile(bbs / "second.json"), ReadFile(bbs / "first.json"));

    // A new call changes the log, and the page says so.
    SetLogTimes(bbs, UtcTime(2024, 6, 3, 20, 50), UtcTime(2024, 6, 4, 11, 45));
    ASSERT_EQ(bbs.RunVardo({"--html", "third.html"}, night).exitCode, 0);
    std::string third = ReadFile(bbs / "third.html");
    EXPECT_NE(third.find("<time datetime=\"2024-06-04T11:45:00+00:00\">Tuesday 4 June 2024 at 11:45 UTC</time>"),
              std::string::npos);
}

struct ClockCase {
    std::string name;
    std::time_t clock;  // when the page is made; the logs changed on 3 and 4 June 2024
    std::string todayHeading, yesterdayHeading;
};

std::ostream& operator<<(std::ostream& out, const ClockCase& c) { return out << c.name; }

class PageDays : public testing::TestWithParam<ClockCase> {};

// The logs' days by their dates, with "Today" and "Yesterday" where the
// local clock says so when the page is made, and nowhere else; the JSON
// and the bulletins never depend on the clock.
TEST_P(PageDays, AreTodayAndYesterdayOnlyWhereTheClockSaysSo) {
    if (std::string why = PythonMissing("html5lib"); !why.empty()) GTEST_SKIP() << why;
    const ClockCase& c = GetParam();
    BbsFixture bbs(FixtureText("three"));
    SetLogTimes(bbs, UtcTime(2024, 6, 3, 20, 50), UtcTime(2024, 6, 4, 10, 30));
    RunOptions options;
    options.env = {{"TZ", kCentralEurope}, Clock(c.clock)};
    ASSERT_EQ(bbs.RunVardo({"--html", "page.html", "--json", "calls.json", "--text", "motd"}, options).exitCode, 0);
    EXPECT_EQ(ReadPage(bbs / "page.html")["DAY"], (std::vector<std::string>{c.todayHeading, c.yesterdayHeading}));

    BbsFixture other(FixtureText("three"));
    SetLogTimes(other, UtcTime(2024, 6, 3, 20, 50), UtcTime(2024, 6, 4, 10, 30));
    options.env = {{"TZ", kCentralEurope}, Clock(UtcTime(2024, 6, 4, 12, 0))};
    ASSERT_EQ(other.RunVardo({"--json", "calls.json", "--text", "motd"}, options).exitCode, 0);
    for (const char* file : {"calls.json", "motd", "txt/LASTCALL.ASC", "txt/LASTCALL.ANS", "txt/LASTCALL.AVT"})
        EXPECT_EQ(ReadFile(bbs / file), ReadFile(other / file)) << file;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PageDays,
    testing::Values(
        ClockCase{"OnTheDay", UtcTime(2024, 6, 4, 12, 0), "Today, Tuesday 4 June 2024|2024-06-04",
                  "Yesterday, Monday 3 June 2024|2024-06-03"},
        // 23:59 in Oslo is 21:59 in UTC; two minutes later it is the 5th there.
        ClockCase{"AMinuteBeforeLocalMidnight", UtcTime(2024, 6, 4, 21, 59), "Today, Tuesday 4 June 2024|2024-06-04",
                  "Yesterday, Monday 3 June 2024|2024-06-03"},
        ClockCase{"AMinuteAfterLocalMidnight", UtcTime(2024, 6, 4, 22, 1), "Yesterday, Tuesday 4 June 2024|2024-06-04",
                  "Monday 3 June 2024|2024-06-03"},
        // The logs of a board nobody called for days, read on a later day.
        ClockCase{"DaysLater", UtcTime(2024, 6, 8, 9, 0), "Tuesday 4 June 2024|2024-06-04", "Monday 3 June 2024|2024-06-03"},
        // A clock behind the logs' days (set wrong, or the logs from another host).
        ClockCase{"ClockBehindTheLogs", UtcTime(2024, 6, 1, 9, 0), "Tuesday 4 June 2024|2024-06-04",
                  "Monday 3 June 2024|2024-06-03"}),
    [](const testing::TestParamInfo<ClockCase>& param) { return param.param.name; });

// At midnight the BBS renames TODAY.BBS to YESTER.BBS, which keeps its
// time, and starts an empty TODAY.BBS.
TEST(PageDates, YesterdaysLogKeepsItsDayAfterTheRename) {
    if (std::string why = PythonMissing("html5lib"); !why.empty()) GTEST_SKIP() << why;
    BbsFixture bbs(FixtureText("three"));
    SetLogTimes(bbs, UtcTime(2024, 6, 3, 20, 50), UtcTime(2024, 6, 4, 22, 10));
    fs::rename(bbs / "ezy/TODAY.BBS", bbs / "ezy/YESTER.BBS");
    WriteFile(bbs / "ezy/TODAY.BBS", "");
    SetModified(bbs / "ezy/TODAY.BBS", UtcTime(2024, 6, 5, 0, 0, 2));
    RunOptions utc;
    utc.env = {{"TZ", "UTC0"}, Clock(UtcTime(2024, 6, 5, 0, 0, 30))};
    ASSERT_EQ(bbs.RunVardo({"--html", "page.html"}, utc).exitCode, 0);
    PageLines page = ReadPage(bbs / "page.html");
    EXPECT_EQ(page["DAY"], std::vector<std::string>{"Yesterday, Tuesday 4 June 2024|2024-06-04"});
    EXPECT_EQ(page["CALLER"].size(), 2u);
    EXPECT_EQ(page["UPDATED"], std::vector<std::string>{"2024-06-05T00:00:02+00:00|Wednesday 5 June 2024 at 00:00 UTC"});
}

// The logs' times are asked of the file system, once for each log and only
// when a page or the JSON needs them; the clock once, and only for the
// page.
TEST(PageDates, AreAskedOfTheFileSystemAndTheClock) {
    BbsFixture bbs(FixtureText("three"));
    test::InDirectory here(bbs.root());
    int clockReads = 0;
    auto run = [&clockReads](FileSystem& files, VardoOptions options) {
        std::ostringstream out, err;
        Console console(out, err, false, false);
        clockReads = 0;
        return Generator(console, files, std::move(options), [&clockReads] {
                   ++clockReads;
                   return UtcTime(2024, 6, 4, 12, 0);
               }).Run({});
    };
    VardoOptions page, json;
    page.htmlFile = "page.html";
    json.jsonFile = "calls.json";
    PosixFileSystem posix;
    FaultyFileSystem plain(posix), paged(posix), listed(posix);
    EXPECT_EQ(run(plain, {}), 0);
    EXPECT_EQ(clockReads, 0);
    EXPECT_EQ(run(paged, page), 0);
    EXPECT_EQ(clockReads, 1);
    EXPECT_EQ(run(listed, json), 0);
    EXPECT_EQ(clockReads, 0);
    for (const char* log : {"YESTER.BBS", "TODAY.BBS"}) {
        EXPECT_EQ(paged.Count(FileCall::Size, log), plain.Count(FileCall::Size, log) + 1) << log;
        EXPECT_EQ(listed.Count(FileCall::Size, log), plain.Count(FileCall::Size, log) + 1) << log;
    }
}

TEST(CallersPage, EscapesEveryCallerTextAndNeedsNothingFromOutside) {
    BbsFixture bbs(HostileBbs());
    ASSERT_EQ(bbs.RunVardo({"--html", "page.html", "--title", "Board <b>"}).exitCode, 0);
    ASSERT_EQ(bbs.RunVardo({"-a", "--html", "aliases.html"}).exitCode, 0);
    for (const char* file : {"page.html", "aliases.html"}) {
        std::string html = ReadFile(bbs / file);
        // The one link is the icon, inline: it loads nothing.
        std::smatch icon;
        ASSERT_TRUE(std::regex_search(html, icon, std::regex("<link rel=\"icon\" href=\"data:image/svg\\+xml;base64,[A-Za-z0-9+/]+=*\">\n")))
            << file;
        html.erase(icon.position(0), icon.length(0));
        EXPECT_EQ(html.find("<script"), std::string::npos);
        EXPECT_EQ(html.find("</pre><b>"), std::string::npos);
        EXPECT_EQ(html.find("<b>"), std::string::npos);
        // Nothing a caller typed reaches the page as a control character.
        for (unsigned char ch : html) EXPECT_TRUE(ch >= 0x20 || ch == '\n') << file << ": byte " << int(ch);
        for (const char* outside : {"src=", "href=", "url(", "@import", "http", "<link", "<img"})
            EXPECT_EQ(html.find(outside), std::string::npos) << file << ": " << outside;
        std::string body = html.substr(html.find("</style>"));
        EXPECT_EQ(std::count(body.begin(), body.end(), '<'), std::count(body.begin(), body.end(), '>')) << file;
        EXPECT_NE(html.find("<meta name=\"color-scheme\" content=\"light dark\">"), std::string::npos);
        EXPECT_NE(html.find("@media (prefers-color-scheme:dark)"), std::string::npos);
        EXPECT_NE(html.find("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"), std::string::npos);
    }
    std::string real = ReadFile(bbs / "page.html"), aliases = ReadFile(bbs / "aliases.html");
    EXPECT_NE(real.find("<title>Board &lt;b&gt;</title>"), std::string::npos);
    EXPECT_NE(real.find("<th scope=\"row\">&lt;script&gt;&amp;amp;</th><td>&quot;Quotes&quot; &amp; &lt;Co&gt;</td>"),
              std::string::npos);
    EXPECT_NE(real.find("<th scope=\"row\">Esc?[31mRed?</th><td>CR?LF?DEL?</td>"), std::string::npos);
    EXPECT_NE(real.find("<th scope=\"row\">░▒▓█ ╔═╗ Ω≈√</th><td>\u00A0\u00A0nbsp Çß</td>"), std::string::npos);
    EXPECT_NE(aliases.find("<th scope=\"row\">&lt;/pre&gt;&lt;b&gt;</th>"), std::string::npos);
    EXPECT_NE(aliases.find("<th scope=\"row\">Tab?Nul?End</th>"), std::string::npos);
}

TEST(CallersPage, RejectsWhatIsNotValidHtml5OrNotATable) {
    if (std::string why = PythonMissing("html5lib"); !why.empty()) GTEST_SKIP() << why;
    TempDir dir;
    const std::string head = "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>x</title><style></style></head><body>";
    const std::string table = "<table class=\"calls\"><caption>c</caption><thead><tr><th scope=\"col\">a</th><th scope=\"col\">b</th></tr></thead>";
    const std::pair<std::string, int> pages[] = {
        {"<html><title>x</title><p>a</p>", 2},                                         // no doctype
        {head + "<p>a <b>c</p></body></html>", 2},                                      // a tag left open
        {head + "<p onclick=\"x()\">a</p></body></html>", 3},                           // a script
        {head + "<p style=\"color:red\">a</p></body></html>", 3},                       // a second place for style
        {head.substr(0, head.find("<title>")) + "<link rel=\"icon\" href=\"/favicon.ico\">" + head.substr(head.find("<title>")) +
             "</body></html>", 3},                                                        // an icon fetched
        {head.substr(0, head.find("<title>")) + "<link rel=\"stylesheet\" href=\"data:image/svg+xml;base64,AA==\">" +
             head.substr(head.find("<title>")) + "</body></html>", 3},                    // inline, but not the icon
        {head + table + "<tbody><tr><th scope=\"row\">n</th><td>l</td></tr></tbody></table></body></html>", 4},  // no day
        {head + table + "<tbody><tr><th scope=\"rowgroup\" colspan=\"2\">Today</th></tr><tr><td>n</td><td>l</td></tr>"
                "</tbody></table></body></html>", 4},                                   // no row header
        {head + "<table><tr><th>x</th></tr></table></body></html>", 4},                 // th without scope
    };
    for (const auto& [html, code] : pages) {
        WriteFile(dir / "p.html", html);
        EXPECT_EQ(RunScript("page_table.py", dir / "p.html").exitCode, code) << html;
    }
}

// WCAG 2's contrast, written here on its own.
double Contrast(const std::string& a, const std::string& b) {
    auto luminance = [](const std::string& hex) {
        double sum = 0;
        const double weights[3] = {0.2126, 0.7152, 0.0722};
        for (int i = 0; i < 3; ++i) {
            // Two hex digits for each channel, after the #: in #aa5500 the green at i = 1 is read
            // from index 3, and 55 is 85 / 255 = 0.333.
            double c = std::stoi(hex.substr(1 + 2 * i, 2), nullptr, 16) / 255.0;
            sum += weights[i] * (c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
        return sum;
    };
    double la = luminance(a), lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments doesn't matter and the result
    // is never below 1. Black on white gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colours fixture gives every slot a colour of its own: each shows on
// the page where it reads well on the scheme's background, and the
// scheme's own colours show where it would not.
TEST(CallersPage, TakesTheSlotColoursThatReadWellAsAccents) {
    BbsFixture bbs(FixtureText("colours"));
    ASSERT_EQ(bbs.RunVardo({"--html", "page.html"}).exitCode, 0);
    std::string html = ReadFile(bbs / "page.html");
    const char* vga[16] = {"#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
                           "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};
    const int slotColour[13] = {-1, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13};  // colours=0,2,3,...
    const std::pair<const char*, int> accents[] = {{"--title", 1}, {"--heads", 2},    {"--rules", 3},
                                                   {"--name", 4},  {"--not-done", 5}, {"--done", 6},
                                                   {"--key", 7},   {"--stat", 11},    {"--square", 12}};
    std::smatch light, dark;
    ASSERT_TRUE(std::regex_search(html, light, std::regex(R"(:root\{color-scheme:light dark;([^}]*)\})")));
    ASSERT_TRUE(std::regex_search(html, dark, std::regex(R"(prefers-color-scheme:dark\)\{:root\{([^}]*)\})")));
    for (const std::string& scheme : {light[1].str(), dark[1].str()}) {
        auto variable = [&](const std::string& name) {
            std::smatch m;
            EXPECT_TRUE(std::regex_search(scheme, m, std::regex("(^|;)" + name + ":(#[0-9a-f]{6})"))) << name << " in " << scheme;
            return m[2].str();
        };
        std::string background = variable("--bg");
        EXPECT_GE(Contrast(variable("--fg"), background), 4.5);
        EXPECT_GE(Contrast(variable("--muted"), background), 4.5);
        int boardColours = 0;
        for (const auto& [name, slot] : accents) {
            std::string own = vga[slotColour[slot]];
            std::string used = variable(name);
            if (Contrast(own, background) >= 4.5) {
                EXPECT_EQ(used, own) << name << " in " << scheme;
                ++boardColours;
            } else {
                EXPECT_TRUE(used == variable("--fg") || used == variable("--muted") || used == variable("--line"))
                    << name << " is " << used << " in " << scheme;
            }
        }
        EXPECT_GE(boardColours, 3) << scheme;
    }
    // The icon is the heading's square, in each scheme's colour of it.
    RunResult parsed = RunScript("page_table.py", bbs / "page.html");
    std::smatch icon;
    ASSERT_TRUE(std::regex_search(parsed.out, icon, std::regex(R"(ICON .*<style>rect\{fill:(#[0-9a-f]{6})\}@media \(prefers-color-scheme:dark\)\{rect\{fill:(#[0-9a-f]{6})\}\}</style>)")))
        << parsed.out;
    std::smatch square;
    ASSERT_TRUE(std::regex_search(light[1].first, light[1].second, square, std::regex("--square:(#[0-9a-f]{6})")));
    EXPECT_EQ(icon[1].str(), square[1].str());
    ASSERT_TRUE(std::regex_search(dark[1].first, dark[1].second, square, std::regex("--square:(#[0-9a-f]{6})")));
    EXPECT_EQ(icon[2].str(), square[1].str());
}

// 200 callers, every one with the longest name and place, all of one
// character (as a description spells it), and every activity.
std::string TwoHundredLongCalls(const std::string& character) {
    std::ostringstream description;
    description << "[VARDO.CFG]\nezycom=\"ezy\" ascii=\"txt\" ansi=\"txt\" avatar=\"txt\" userbase=\"users\" maxcallers=200\n"
                << "colours=15,15,1,11,1,15,15,9,7,8,15,1\n[YESTER.BBS]\n[TODAY.BBS]\n";
    // Repeats a string and not a char, because one character can take several in a description,
    // such as a backslash and a quote.
    auto text = [&character](size_t length) {
        std::string out;
        for (size_t i = 0; i < length; ++i) out += character;
        return out;
    };
    // The calls all go into today's log. 35 and 25 are the full lengths of the name and place
    // fields, and maxcallers=200 lets every call onto the page.
    for (int call = 0; call < 200; ++call)
        description << "node=" << 1 + call % 255 << " name=\"" << text(35) << "\" alias=\"a\" location=\""
                    << text(25) << "\" baud=57600 logon=2210 logoff=2359 activity=NUDRSOCP\n";
    description << "[USERS.BBS]\nflags=0 messages=1 uploads=1 downloads=1 uploadkb=1 downloadkb=1\n"
                << "[SYSINFO.BBS]\ntotalcalls=200\n";
    return description.str();
}

uintmax_t PageSize(const std::string& description) {
    BbsFixture bbs(description);
    EXPECT_EQ(bbs.RunVardo({"--html", "page.html"}).exitCode, 0);
    return fs::file_size(bbs / "page.html");
}

TEST(CallersPage, StaysSmallForTwoHundredCallers) {
    const uintmax_t size = PageSize(TwoHundredLongCalls("N"));
    EXPECT_LT(size, 96u * 1024) << size;
    std::cout << "The page of 200 callers with every activity: " << size << " bytes\n";
}

// The manual's largest page is the real one: names and places made
// wholly of the character the page spells longest (a quote, &quot;).
TEST(CallersPage, TheManualStatesTheLargestPage) {
    std::smatch stated;
    std::string manual = ReadFile(SourcePath("man/vardo.1"));
    ASSERT_TRUE(std::regex_search(manual, stated, std::regex(R"((\d+) kilobytes at most)")));
    const uintmax_t most = std::stoul(stated[1]) * 1000;
    uintmax_t largest = 0;
    for (const char* character : {"N", "&", "<", "\\\"", "\\xC9"})
        largest = std::max(largest, PageSize(TwoHundredLongCalls(character)));
    std::cout << "The largest page of 200 callers: " << largest << " bytes\n";
    EXPECT_LE(largest, most) << "the manual says " << stated[0];
    EXPECT_GT(largest, most - 1000) << "the manual says " << stated[0];
}

}  // namespace
}  // namespace vd::test
