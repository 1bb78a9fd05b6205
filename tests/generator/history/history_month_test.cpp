// A month of a board's calls, written and turned over day by day as the
// host does (tools/bbsdata/simulated_month.h), with the history stored at
// every run, by its driver and by vardo itself: the history then holds
// each call that a run could read exactly once, and its series count what
// the month's own record of the calls counts, as the driver prints them
// and as vardo's page, JSON and history bulletin show them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>

#include "generator/call_filters.h"
#include "generator/history/history_calls.h"
#include "platform/cp437.h"
#include "tests/generator/history/history_test_support.h"
#include "tests/generator/web_pages.h"
#include "tests/support/bbs_fixture.h"
#include "tests/support/test_support.h"
#include "tools/bbsdata/simulated_month.h"

namespace vd::test {
namespace {

namespace fs = std::filesystem;

RunResult Driver(const std::vector<std::string>& args) {
    RunOptions options;
    options.args = args;
    options.env["TZ"] = kCentralEurope;
    return Run(HistoryDriver().string(), options);
}

MonthPlan Plan() {
    MonthPlan plan;
    plan.first = Day(2024, 3, 15);  // summer time begins on 31 March
    plan.days = 30;
    plan.upgrade = Day(2024, 3, 24);
    // A day without a run loses the calls of the day before that came after
    // its last run; three in a row lose two whole days as well.
    plan.withoutRuns = {Day(2024, 3, 19), Day(2024, 4, 2), Day(2024, 4, 3), Day(2024, 4, 4)};
    plan.cut = Day(2024, 3, 28);
    return plan;
}

// The series as the driver prints them ("day 2024-04-13 12", "top Ann\t7"):
// each line's words before its number, and the number.
std::map<std::string, int64_t> Printed(const std::string& out) {
    std::map<std::string, int64_t> series;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const size_t last = line.find_last_of(" \t");
        if (line.starts_with("start ")) continue;
        series[line.substr(0, last)] = std::stoll(line.substr(last + 1));
    }
    return series;
}

// The same counted from the month's record of the calls that runs read.
std::map<std::string, int64_t> Counted(const std::vector<SimulatedCall>& calls, CallDate anchor) {
    std::map<std::string, int64_t> series;
    const CallDate firstDay = std::min_element(calls.begin(), calls.end(), [](auto& a, auto& b) { return a.day < b.day; })->day;
    const CallDate from30 = std::max(firstDay, anchor - std::chrono::days{29});
    for (CallDate d = from30; d <= anchor; d += std::chrono::days{1}) series["day " + DateText(d)] = 0;
    for (size_t h = 0; h < 24; ++h) series["hour " + std::to_string(h)] = 0;
    std::map<std::string, std::pair<std::time_t, CallDate>> first;  // caller -> earliest log-off
    auto month = [](CallDate d) {
        const std::chrono::year_month_day date{d};
        return std::to_string(static_cast<int>(date.year())) + "-" + std::to_string(static_cast<unsigned>(date.month()));
    };
    for (const SimulatedCall& call : calls) {
        if (call.day > anchor) continue;
        ++series["month " + month(call.day)];
        series.try_emplace("new " + month(call.day), 0);
        ++series["hour " + std::to_string(MinuteOfDay(call.record.LogonTime) / 60 % 24)];
        if (call.day >= from30) {
            ++series["day " + DateText(call.day)];
            ++series["top " + Cp437ToUtf8(call.record.Name.text)];
        }
        auto [at, added] = first.try_emplace(NameKey(call.record.Name.text), call.logoff, call.day);
        if (!added && call.logoff < at->second.first) at->second = {call.logoff, call.day};
    }
    for (const auto& [caller, when] : first) ++series["new " + month(when.second)];
    return series;
}

// The printed top callers, most calls first, are the ten the counts give
// (among callers with as many calls as the tenth, any may be tenth).
void ExpectTopTen(const std::string& printed, std::map<std::string, int64_t>& counted) {
    std::vector<std::pair<std::string, int64_t>> top;
    std::istringstream lines(printed);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("top ")) top.push_back({line.substr(0, line.find('\t')), std::stoll(line.substr(line.find('\t') + 1))});
    std::map<std::string, int64_t> callers;
    for (auto it = counted.begin(); it != counted.end();) {
        if (it->first.starts_with("top ")) {
            callers.insert(*it);
            it = counted.erase(it);
        } else {
            ++it;
        }
    }
    ASSERT_EQ(top.size(), std::min<size_t>(10, callers.size()));
    for (size_t k = 0; k < top.size(); ++k) {
        EXPECT_EQ(top[k].second, callers[top[k].first]) << top[k].first;
        if (k > 0) {
            EXPECT_LE(top[k].second, top[k - 1].second);
        }
    }
    for (const auto& caller : callers)
        if (std::none_of(top.begin(), top.end(), [&](const auto& t) { return t.first == caller.first; })) {
            EXPECT_LE(caller.second, top.back().second) << caller.first << " is missing from the top ten";
        }
}

TEST(HistoryMonth, HoldsEveryCallARunCouldReadOnceAndCountsThemRight) {
    ScopedTimeZone zone(kCentralEurope);
    TempDir dir;
    fs::create_directory(dir / "ezy");
    const std::string db = (dir / "VARDO.DB").string(), logs = (dir / "ezy").string();
    SimulatedMonth month(dir / "ezy", Plan());
    int runs = 0;
    while (month.NextRun()) {
        RunResult stored = Driver({"store", db, logs});
        ASSERT_EQ(stored.exitCode, 0) << DateText(month.today()) << ": " << stored.out << stored.err;
        month.Read();
        ++runs;
    }
    EXPECT_GE(runs, 80);

    const std::vector<SimulatedCall> read = month.ReadCalls();
    std::vector<std::string> expected;
    for (const SimulatedCall& call : read) expected.push_back(Described(DateText(call.day), call.record));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(StoredCalls(db), expected);
    EXPECT_EQ(IntegrityCheck(db), "ok");
    // The host lost the calls of the days no run read, and so does the history.
    EXPECT_LT(read.size(), month.calls().size());
    for (const SimulatedCall& call : month.calls()) {
        const std::string day = DateText(call.day);
        if (day == "2024-04-02" || day == "2024-04-03") {
            EXPECT_FALSE(call.read) << day;
        }
        // A day without a run is read the next day, as YESTER.BBS.
        if (day == "2024-03-19" || day == "2024-04-04") {
            EXPECT_TRUE(call.read) << day;
        }
    }
    // Two identical records of one day are both there.
    std::set<std::string> once;
    bool twice = false;
    for (const std::string& call : expected) twice = twice || !once.insert(call).second;
    EXPECT_TRUE(twice);

    // Each call's release and instant: 1.48 from the upgrade's midnight,
    // UTC+1 until summer time, UTC+2 after it.
    for (const Row& row : StoredRows(db)) {
        EXPECT_EQ(row.release, row.day >= "2024-03-24" ? "1.48" : "1.02") << row.day;
        const int minutes = MinuteOfDay(static_cast<uint16_t>(row.logoff));
        const long offset = row.day > "2024-03-31" || (row.day == "2024-03-31" && minutes >= 180) ? 7200 : 3600;
        EXPECT_EQ(row.utcOffset, offset) << row.day << " " << row.logoff;
        const auto local = std::chrono::sys_seconds{*ParseDateText(row.day)} + std::chrono::minutes{minutes};
        EXPECT_EQ(row.logoffAt, local.time_since_epoch().count() - offset) << row.day << " " << row.logoff;
        EXPECT_LE(row.logonAt, row.logoffAt);
    }

    // The series of the last run's day are the month's own counts.
    RunResult series = Driver({"series", db, DateText(month.today())});
    ASSERT_EQ(series.exitCode, 0) << series.err;
    std::map<std::string, int64_t> counted = Counted(read, month.today());
    ExpectTopTen(series.out, counted);
    std::map<std::string, int64_t> printed = Printed(series.out);
    std::erase_if(printed, [](const auto& entry) { return entry.first.starts_with("top "); });
    EXPECT_EQ(printed, counted);

    // The same logs once more: nothing new, nothing written.
    const Bytes before = ReadFile(db);
    const auto changed = fs::last_write_time(db);
    RunResult again = Driver({"store", db, logs});
    EXPECT_EQ(again.out, "stored 0\n");
    EXPECT_EQ(ReadFile(db), before);
    EXPECT_EQ(fs::last_write_time(db), changed);
    EXPECT_FALSE(fs::exists(db + "-journal"));
}

// The history bulletin's numbers against the month's: the calls of the
// thirty days, the busiest hours (most first, ties in the order of the
// day) with their shares, and the top callers with their calls.
void ExpectTheBulletinCounts(const std::vector<std::string>& utf8Rows, const std::map<std::string, int64_t>& counted,
                             const std::string& when) {
    SCOPED_TRACE(when);
    ASSERT_GE(utf8Rows.size(), 14u);
    ASSERT_LE(utf8Rows.size(), 24u);
    std::vector<std::string> rows;
    for (const std::string& row : utf8Rows) rows.push_back(Utf8ToCp437(row));
    int64_t days = 0, hours = 0;
    std::vector<std::pair<int64_t, size_t>> busiest;  // log-ons, hour
    for (const auto& [key, n] : counted) {
        if (key.starts_with("day ")) days += n;
        if (key.starts_with("hour ")) {
            hours += n;
            if (n > 0) busiest.push_back({n, std::stoul(key.substr(5))});
        }
    }
    std::stable_sort(busiest.begin(), busiest.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    const std::string total = std::to_string(days) + (days == 1 ? " call" : " calls");
    EXPECT_TRUE(rows[2].ends_with(" " + total)) << rows[2];
    EXPECT_EQ(rows[11].substr(0, 13), "Busiest hours");
    std::vector<std::pair<std::string, int64_t>> top;
    for (const auto& [key, n] : counted)
        if (key.starts_with("top ")) top.push_back({key.substr(4), n});
    for (size_t k = 0; k < 10 && 12 + k < rows.size() - 2; ++k) {
        const std::string& row = rows[12 + k];
        if (k < busiest.size()) {
            char span[32];
            std::snprintf(span, sizeof span, "%02zu:00-%02zu:00", busiest[k].second, busiest[k].second + 1);
            const int64_t share = (busiest[k].first * 100 + hours / 2) / hours;
            EXPECT_EQ(row.substr(0, 11), span) << "busiest hour " << k + 1;
            EXPECT_EQ(std::stoll(row.substr(11, 5)), share) << span;
        }
        if (row.size() > 40) {
            // "  1. Harald Lindqvist          12": the name, cut to fit, and its calls.
            const std::string entry = row.substr(44);
            const size_t last = entry.find_last_of(' ');
            std::string name = entry.substr(0, entry.find_last_not_of(' ', last) + 1);
            const int64_t calls = std::stoll(entry.substr(last + 1));
            const auto found = std::find_if(top.begin(), top.end(), [&](const auto& t) { return Utf8ToCp437(t.first).starts_with(name); });
            ASSERT_NE(found, top.end()) << Cp437ToUtf8(row);
            EXPECT_EQ(calls, found->second) << Cp437ToUtf8(row);
        }
    }
}

// The numbers a page or JSON file shows (history_numbers.py), against the
// month's own; the top ten as ExpectTopTen takes them.
void ExpectTheOutputCounts(const fs::path& file, std::map<std::string, int64_t> counted, const std::string& when) {
    SCOPED_TRACE(when + ", " + file.filename().string());
    RunResult shown = RunScript("history/history_numbers.py", file);
    ASSERT_EQ(shown.exitCode, 0) << shown.out << shown.err;
    ASSERT_FALSE(shown.out.empty());
    ExpectTopTen(shown.out, counted);
    std::map<std::string, int64_t> printed = Printed(shown.out);
    std::erase_if(printed, [](const auto& entry) { return entry.first.starts_with("top "); });
    EXPECT_EQ(printed, counted);
}

// vardo itself at every run of the month, with every output that shows
// the history: after each day's first run the page, the JSON and the
// history bulletin count what the month says the runs so far have read,
// and at the end the database holds each of those calls once.
TEST(HistoryMonth, VardoKeepsEachCallOnceAndItsOutputsCountWhatTheMonthCounts) {
    ScopedTimeZone zone(kCentralEurope);
    BbsFixture bbs(FixtureText("empty"));
    SimulatedMonth month(bbs / "ezy", Plan());
    RunOptions options;
    options.env["TZ"] = kCentralEurope;
    const std::vector<std::string> args = {"--quiet", "--history-bulletin", "--html", "page.html", "--json", "calls.json"};
    int runs = 0, checked = 0;
    CallDate lastChecked{};
    while (month.NextRun()) {
        RunResult run = bbs.RunVardo(args, options);
        ASSERT_EQ(run.exitCode, 0) << DateText(month.today()) << ": " << run.out << run.err;
        month.Read();
        ++runs;
        if (month.today() == lastChecked) continue;
        lastChecked = month.today();
        const std::string when = "the first run of " + DateText(month.today());
        const std::map<std::string, int64_t> counted = Counted(month.ReadCalls(), month.today());
        ExpectTheOutputCounts(bbs / "calls.json", counted, when);
        ExpectTheOutputCounts(bbs / "page.html", counted, when);
        ExpectTheBulletinCounts(AsciiRows(ReadFile(bbs / "txt/HISTORY.ASC")), counted, when);
        for (const char* form : {"txt/HISTORY.ANS", "txt/HISTORY.AVT"}) {
            EXPECT_TRUE(ReadFile(bbs / form).ends_with("[ENTER]\x01")) << form;
        }
        ++checked;
        if (HasFatalFailure()) return;
    }
    EXPECT_GE(runs, 80);
    EXPECT_GE(checked, 25);

    std::vector<std::string> expected;
    for (const SimulatedCall& call : month.ReadCalls()) expected.push_back(Described(DateText(call.day), call.record));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(StoredCalls(bbs / "VARDO.DB"), expected);
    EXPECT_EQ(IntegrityCheck(bbs / "VARDO.DB"), "ok");
    const std::vector<Row> rows = StoredRows(bbs / "VARDO.DB");
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const Row& r) { return r.release == "1.48"; }));
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const Row& r) { return r.utcOffset == 7200; }));
}

}  // namespace
}  // namespace vd::test
