// The series counted from stored calls, in memory: the windows and where
// they begin, the buckets, the top callers and new users, and the callers
// the run's filters hide.
#include <gtest/gtest.h>

#include <numeric>

#include "generator/call_filters.h"
#include "generator/history/history_series.h"
#include "tests/generator/history/history_test_support.h"
#include "tests/support/test_support.h"

namespace vd::test {
namespace {

// Hand-made calls go as HistoryFacts, together with a SeriesRequest, into ComputeSeries, and the
// resulting day, hour, month, new-user and caller figures are compared with numbers worked out by
// hand. The request names the anchor day the windows end with and may add a number of days to keep
// and a predicate that picks the calls to count. The final test takes another path: it writes logs
// to a store in a temporary directory and gets its series through ReadSeries, so there the
// first-call marks come from the store and not from the fixture.
StoredCall Stored(CallDate day, const std::string& name, uint16_t logon = 1200, bool first = false, int32_t baud = 2400,
                  const std::string& alias = "") {
    // The fields are filled in a different order from the parameters. An empty alias is replaced
    // by one made from the name, so a call without an alias cannot be built here.
    return StoredCall{day, logon, name, alias.empty() ? name + " alias" : alias, baud, first};
}

// Empty days stay in the list as zeros, so a comparison checks the place of each count as well as
// its size.
std::vector<int64_t> DayCounts(const HistorySeries& s) {
    std::vector<int64_t> counts;
    for (const DayCount& d : s.perDay) counts.push_back(d.calls);
    return counts;
}

std::vector<int64_t> Counts(const std::vector<MonthCount>& months) {
    std::vector<int64_t> counts;
    for (const MonthCount& m : months) counts.push_back(m.count);
    return counts;
}

TEST(HistorySeries, OfOneDayShowOnlyThatDay) {
    const CallDate today = Day(2024, 6, 4);
    // Ann's second call is not marked as a first one, so three calls make two new users.
    HistoryFacts facts{today, {Stored(today, "Ann", 905, true), Stored(today, "Bert", 2030, true), Stored(today, "Ann", 2045)}};
    std::optional<HistorySeries> s = ComputeSeries(facts, {today});
    ASSERT_TRUE(s);
    EXPECT_EQ(s->start, today);
    ASSERT_EQ(s->perDay.size(), 1u);
    EXPECT_EQ(s->perDay[0].day, today);
    EXPECT_EQ(s->perDay[0].calls, 3);
    ASSERT_EQ(s->perMonth.size(), 1u);
    EXPECT_EQ(s->perMonth[0].month, std::chrono::year{2024} / std::chrono::June);
    EXPECT_EQ(s->hourDays, 1);
    EXPECT_EQ(s->logonsByHour[9], 1);
    EXPECT_EQ(s->logonsByHour[20], 2);
    EXPECT_EQ(Counts(s->newUsers), (std::vector<int64_t>{2}));
    ASSERT_EQ(s->topCallers.size(), 2u);
    EXPECT_EQ(s->topCallers[0].name, "Ann");
    EXPECT_EQ(s->topCallers[0].calls, 2);
}

TEST(HistorySeries, WindowsEndWithTheAnchorAndBeginNoEarlierThanTheHistory) {
    const CallDate anchor = Day(2024, 6, 15);
    // A young history: five months and some days.
    HistoryFacts young{Day(2024, 1, 10), {Stored(Day(2024, 1, 10), "Ann"), Stored(Day(2024, 5, 17), "Ann"),
                                          Stored(Day(2024, 5, 16), "Ann"), Stored(Day(2024, 3, 18), "Bert"),
                                          Stored(Day(2024, 3, 17), "Bert"), Stored(anchor, "Clara"),
                                          Stored(Day(2024, 6, 16), "Dora")}};
    std::optional<HistorySeries> s = ComputeSeries(young, {anchor});
    ASSERT_TRUE(s);
    // Both ends count: 17 to 31 May is 15 days and 1 to 15 June another 15. The call of 16 May
    // falls just outside.
    ASSERT_EQ(s->perDay.size(), 30u);
    EXPECT_EQ(s->perDay.front().day, Day(2024, 5, 17));
    EXPECT_EQ(s->perDay.back().day, anchor);
    EXPECT_EQ(s->DayTotal(), 2) << "17 May and the anchor; a later day is not counted";
    ASSERT_EQ(s->perMonth.size(), 6u);
    EXPECT_EQ(s->perMonth.front().month, std::chrono::year{2024} / std::chrono::January);
    // January to June in order, with zeros for the months without calls. Dora's call comes after
    // the anchor, so June has one call and not two.
    EXPECT_EQ(Counts(s->perMonth), (std::vector<int64_t>{1, 0, 2, 0, 2, 1}));
    // 18 March to 15 June is 14 + 30 + 31 + 15 = 90 days. Bert's call of 17 March is one day too
    // early.
    EXPECT_EQ(s->hourDays, 90);
    EXPECT_EQ(s->HourTotal(), 4) << "from 18 March on";

    // An old one: twelve whole months, the first of them from its first day.
    HistoryFacts old{Day(2020, 2, 2), {Stored(Day(2023, 6, 30), "Ann"), Stored(Day(2023, 7, 1), "Ann"), Stored(anchor, "Ann")}};
    s = ComputeSeries(old, {anchor});
    ASSERT_TRUE(s);
    ASSERT_EQ(s->perMonth.size(), 12u);
    EXPECT_EQ(s->perMonth.front().month, std::chrono::year{2023} / std::chrono::July);
    // The call of 30 June 2023 is dropped and that of 1 July counts, which pins the edge to the
    // first of the month.
    EXPECT_EQ(s->MonthTotal(), 2);
    // The bound comes from the request alone, before any facts are known, and matches the start of
    // the longest window.
    EXPECT_EQ(SeriesReadFrom({anchor}), Day(2023, 7, 1));

    // Nothing up to the anchor: no series at all.
    EXPECT_FALSE(ComputeSeries(HistoryFacts{Day(2024, 6, 16), {Stored(Day(2024, 6, 16), "Ann")}}, {anchor}));
    // Facts without a first day give an empty optional, not a series of zeros, so callers must
    // test the result before using it.
    EXPECT_FALSE(ComputeSeries(HistoryFacts{}, {anchor}));
}

TEST(HistorySeries, KeepNoDayThatTheHistoryDaysForget) {
    const CallDate anchor = Day(2024, 6, 15);
    HistoryFacts facts{Day(2024, 1, 1), {Stored(Day(2024, 6, 4), "Ann"), Stored(Day(2024, 6, 5), "Ann"), Stored(anchor, "Ann")}};
    // Ten days before 15 June is 5 June. With the anchor itself that leaves eleven days, and the
    // call of 4 June is dropped although the facts still hold it.
    SeriesRequest request{anchor, 10};
    EXPECT_EQ(SeriesReadFrom(request), Day(2024, 6, 5));
    std::optional<HistorySeries> s = ComputeSeries(facts, request);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->start, Day(2024, 6, 5));
    EXPECT_EQ(s->perDay.size(), 11u);
    EXPECT_EQ(s->DayTotal(), 2);
    // The month's bucket is cut at the same day: June counts two calls here, not three.
    EXPECT_EQ(s->MonthTotal(), 2);
}

TEST(HistorySeries, CountLogOnsByTheHourTheirRecordShows) {
    const CallDate day = Day(2024, 6, 4);
    // Times are hours and minutes written as one number, so 59 is 00:59. Minutes past 59 carry
    // over: 1375 is 13 * 60 + 75 = 855 minutes, in hour 14. Hours past 23 wrap: 2512 is 1512
    // minutes, less 1440 leaves 72, in hour 1.
    HistoryFacts facts{day, {Stored(day, "a", 0), Stored(day, "b", 59), Stored(day, "c", 2359), Stored(day, "d", 1375),
                             Stored(day, "e", 2512)}};
    std::optional<HistorySeries> s = ComputeSeries(facts, {day});
    ASSERT_TRUE(s);
    EXPECT_EQ(s->logonsByHour[0], 2);
    EXPECT_EQ(s->logonsByHour[23], 1);
    EXPECT_EQ(s->logonsByHour[14], 1) << "13:75 is 14:15";
    EXPECT_EQ(s->logonsByHour[1], 1) << "25:12 is 01:12";
}

TEST(HistorySeries, RankTheTopCallersByCallsThenByWhoCalledLast) {
    const CallDate anchor = Day(2024, 6, 30);
    HistoryFacts facts{Day(2024, 1, 1), {}};
    // Twelve callers: caller k calls k times, all on the anchor's month.
    for (int k = 1; k <= 12; ++k)
        for (int c = 0; c < k; ++c) facts.calls.push_back(Stored(Day(2024, 6, 1 + c), "Caller " + std::to_string(k)));
    // Two more with three calls each: the one who called last ranks first.
    for (const char* who : {"Early", "Late"})
        for (int c = 0; c < 3; ++c) facts.calls.push_back(Stored(Day(2024, 6, 20 + c), who));
    // The same caller in another case and with a new alias: one caller, shown as last seen.
    facts.calls.push_back(Stored(Day(2024, 6, 25), "caller 12", 1200, false, 2400, "Twelve"));
    // Outside the 30 days: not counted.
    for (int c = 0; c < 20; ++c) facts.calls.push_back(Stored(Day(2024, 5, 31), "Old Regular"));
    // The calls were added caller by caller and must be put in order of day. Early and Late both
    // call on 20, 21 and 22 June at the same time, so only a stable sort surely keeps Late behind
    // Early and thus the last to call.
    std::stable_sort(facts.calls.begin(), facts.calls.end(), [](const StoredCall& a, const StoredCall& b) { return a.day < b.day; });
    std::optional<HistorySeries> s = ComputeSeries(facts, {anchor});
    ASSERT_TRUE(s);
    std::vector<std::string> ranked;
    for (const TopCaller& c : s->topCallers) ranked.push_back(c.name + " " + std::to_string(c.calls));
    // Caller 3, Early and Late have three calls each, but the list ends at ten and one place is
    // left. Late takes it; Caller 3 last called on 3 June.
    EXPECT_EQ(ranked, (std::vector<std::string>{"caller 12 13", "Caller 11 11", "Caller 10 10", "Caller 9 9", "Caller 8 8",
                                                "Caller 7 7", "Caller 6 6", "Caller 5 5", "Caller 4 4", "Late 3"}));
    EXPECT_EQ(s->topCallers[0].alias, "Twelve");
}

TEST(HistorySeries, CountNothingOfTheCallersTheFiltersHide) {
    const CallDate day = Day(2024, 6, 4);
    HistoryFacts facts{day, {Stored(day, "Ann", 905, true), Stored(day, "Sysop", 1000, true, 0), Stored(day, "Hidden", 1100, true),
                             Stored(day, "Bert", 1200, true, 2400, "Secret Alias"), Stored(day, "Local Lena", 1300, true, 0)}};
    CallFilters filters;
    filters.hiddenNames = {"hidden", "SECRET ALIAS"};
    filters.hideLocal = true;
    ListedCalls listed(filters, {});
    // The lambda holds a reference to the filter object, which must therefore outlive the request.
    // The nullopt sets no limit on the days kept.
    SeriesRequest request{day, std::nullopt, [&](const CallLogRecord& r) { return listed.Lists(r); }};
    std::optional<HistorySeries> s = ComputeSeries(facts, request);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->DayTotal(), 1);
    EXPECT_EQ(s->MonthTotal(), 1);
    EXPECT_EQ(s->HourTotal(), 1);
    // A hidden caller's first call adds no new user either, though all five calls are marked as
    // first.
    EXPECT_EQ(s->NewUserTotal(), 1);
    ASSERT_EQ(s->topCallers.size(), 1u);
    EXPECT_EQ(s->topCallers[0].name, "Ann");
    // Excluded users too, as --hide-excluded names them.
    CallFilters excluded;
    excluded.hideExcluded = true;
    ListedCalls excluding(excluded, {NameKey("Ann")});
    request.shows = [&](const CallLogRecord& r) { return excluding.Lists(r); };
    // The new predicate replaces the old one, so local calls and the hidden names count again:
    // five calls less Ann's.
    EXPECT_EQ(ComputeSeries(facts, request)->DayTotal(), 4);
}

TEST(HistorySeries, CountNewUsersByTheMonthOfTheirFirstStoredCall) {
    const CallDate anchor = Day(2024, 6, 4);
    HistoryFacts facts{Day(2024, 4, 1), {Stored(Day(2024, 4, 1), "Ann", 900, true), Stored(Day(2024, 4, 2), "Ann"),
                                         Stored(Day(2024, 5, 5), "Bert", 900, true), Stored(Day(2024, 5, 9), "Clara", 900, true),
                                         Stored(Day(2024, 6, 1), "Bert")}};
    std::optional<HistorySeries> s = ComputeSeries(facts, {anchor});
    ASSERT_TRUE(s);
    // Bert's call in June is not his first, so June keeps its bucket with a zero.
    EXPECT_EQ(Counts(s->newUsers), (std::vector<int64_t>{1, 2, 0}));
}

TEST(HistorySeries, AreReadFromTheStore) {
    TempDir dir;
    PosixFileSystem fs;
    HistoryStore store(fs, DosPath{(dir / "VARDO.DB").string(), dir / "VARDO.DB"});
    const CallDate d1 = Day(2024, 6, 3), d2 = Day(2024, 6, 4);
    ASSERT_FALSE(store.Store({HistoryLog{d1, HostRelease::V1_02, {Call("Ann", 905, 1010), Call("Bert", 2000, 2010)}},
                              HistoryLog{d2, HostRelease::V1_02, {Call("Ann", 1500, 1510)}}})
                     .failure);
    SeriesOutcome read = ReadSeries(store, {d2});
    ASSERT_FALSE(read.failure);
    ASSERT_TRUE(read.series);
    // The history begins on 3 June, so there are two buckets and not thirty.
    EXPECT_EQ(DayCounts(*read.series), (std::vector<int64_t>{2, 1}));
    // Ann calls on both days but is new once: the store marked her earlier call alone.
    EXPECT_EQ(read.series->NewUserTotal(), 2);
    EXPECT_EQ(read.series->topCallers[0].name, "Ann");
    // The series end with the anchor: the day before sees only its own.
    EXPECT_EQ(DayCounts(*ReadSeries(store, {d1}).series), (std::vector<int64_t>{2}));
}

}  // namespace
}  // namespace vd::test
