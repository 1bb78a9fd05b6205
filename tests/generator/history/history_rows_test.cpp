// The history bulletin's rows: within 20 rows of 79 columns, bars of full
// and half blocks as tall as their days' calls, the busiest hours and the
// top callers side by side, in the slots of VARDO.CFG's colours.
#include <gtest/gtest.h>

#include "generator/history/history_rows.h"
#include "platform/cp437.h"
#include "tests/generator/history/history_test_support.h"

namespace vd::test {
namespace {

using std::chrono::days;

// Builds a history whose last perDay entry falls on 4 June 2024 and the earlier ones on the days
// before it, so five counts run from 31 May. The tests pass only what they vary, day counts and
// number of callers; the rest is fixed so that expected rows can be written out in full.
HistorySeries Series(const std::vector<int64_t>& perDay, size_t callers) {
    HistorySeries s;
    s.anchor = Day(2024, 6, 4);
    // Well before the first counted day, so that the heading reads "the last N days".
    s.start = Day(2023, 1, 1);
    for (size_t k = 0; k < perDay.size(); ++k)
        s.perDay.push_back({s.anchor - days{static_cast<int>(perDay.size() - 1 - k)}, perDay[k]});
    s.perMonth = {{std::chrono::year{2024} / std::chrono::June, 10}};
    s.newUsers = s.perMonth;
    s.hourDays = 90;
    // Leaves hours tied on purpose, 06:00 and 13:00 with 6 log-ons each, to show how ties are
    // ordered.
    for (size_t h = 0; h < 24; ++h) s.logonsByHour[h] = static_cast<int64_t>(h % 7);
    // One clear peak: 30 log-ons over 90 days give 33% and the full bar of 20 blocks, against
    // which the other bars are scaled.
    s.logonsByHour[20] = 30;
    // The 30 x's make a real name too long for its column, while the alias stays short; counts
    // fall from 50, so caller 10 has 41.
    for (size_t k = 0; k < callers; ++k)
        s.topCallers.push_back({"Caller number " + std::to_string(k + 1) + std::string(30, 'x'), "Alias " + std::to_string(k + 1),
                                static_cast<int64_t>(50 - k)});
    return s;
}

// The rows as UTF-8, to compare with literals. Widths are measured on PlainText instead, where a
// CP437 character is one byte and size() counts columns.
std::vector<std::string> Plain(const std::vector<TextRow>& rows) {
    std::vector<std::string> out;
    for (const TextRow& row : rows) out.push_back(Cp437ToUtf8(PlainText(row)));
    return out;
}

TEST(HistoryRows, FitTwentyRowsOfSeventyNineColumns) {
    std::vector<int64_t> perDay;
    // Counts from 1 to 11, so no day is without a bar.
    for (int d = 0; d < 30; ++d) perDay.push_back((d * 5) % 11 + 1);
    const std::vector<TextRow> rows = HistoryBulletinRows(Series(perDay, 10), false);
    EXPECT_EQ(rows.size(), kHistoryRows);
    for (const TextRow& row : rows) {
        EXPECT_LE(PlainText(row).size(), kHistoryColumns) << Cp437ToUtf8(PlainText(row));
        for (const TextRun& run : row) {
            EXPECT_GE(run.slot, 1u);
            EXPECT_LE(run.slot, 12u);
        }
        // Separator rows are empty, and back() needs at least one character.
        if (!row.empty()) {
            EXPECT_NE(PlainText(row).back(), ' ') << "no blank at a row's end";
        }
    }
}

TEST(HistoryRows, DrawEachDayAsTallAsItsCallsInHalfBlocks) {
    // Ten steps of height: 10 calls fill five rows, 5 calls two and a half,
    // 1 call a half block; no call, nothing.
    const std::vector<std::string> rows = Plain(HistoryBulletinRows(Series({10, 5, 1, 0, 10}, 0), false));
    // Each day takes two columns, its bar and a gap, so the fourth day, without calls, still keeps
    // its place. Only these leading rows are compared; more hours follow.
    const std::vector<std::string> expected = {
        "Calls per day, the last 5 days                                         26 calls",
        "  10 █       █",
        "     █       █",
        "     █ ▄     █",
        "     █ █     █",
        "     █ █ ▄   █",
        "     ─────────",
        "     31 May to 4 Jun",
        "",
        "Busiest hours                           Most frequent callers",
        "20:00-21:00  33% ████████████████████",
    };
    ASSERT_GE(rows.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(rows[k], expected[k]) << "row " << k + 1;
}

TEST(HistoryRows, ListTheBusiestHoursAndTheTopCallersSideBySide) {
    const std::vector<TextRow> rows = HistoryBulletinRows(Series(std::vector<int64_t>(30, 2), 3), true);
    const std::vector<std::string> plain = Plain(rows);
    // Ten hours fill the rows under the headings though there are only three callers, so from
    // plain[13] on the right side is blank and unpadded.
    ASSERT_EQ(plain.size(), 20u);
    EXPECT_EQ(plain[9], "Busiest hours                           Most frequent callers");
    // 30 of 90 log-ons; ties in the order of the day.
    EXPECT_EQ(plain[10], "20:00-21:00  33% ████████████████████    1. Alias 1                          50");
    // 6 of 90 is 6.7%, shown as 7%, and 6 / 30 of 20 blocks is 4.
    EXPECT_EQ(plain[11], "06:00-07:00   7% ████                    2. Alias 2                          49");
    EXPECT_EQ(plain[12], "13:00-14:00   7% ████                    3. Alias 3                          48");
    EXPECT_EQ(plain[13], "05:00-06:00   6% ███");
    // Names by real name are cut to fit before the count.
    const std::string named = PlainText(HistoryBulletinRows(Series(std::vector<int64_t>(30, 2), 10), false)[19]);
    EXPECT_EQ(named.substr(40), "10. Caller number 10xxxxxxxxxxxxxxxx 41");
    EXPECT_EQ(named.size(), kHistoryColumns);
    // The slots: headings 2, bars 6, names 4, numbers 11.
    std::vector<size_t> slots;
    for (const TextRun& run : rows[10]) slots.push_back(run.slot);
    EXPECT_EQ(slots, (std::vector<size_t>{8, 11, 8, 6, 8, 4, 8, 11}));
    EXPECT_EQ(rows[9].front().slot, 2u);
}

TEST(HistoryRows, OfOneDayOrNoCallSayWhatThereIs) {
    HistorySeries one = Series({3}, 1);
    // A history that starts on its last day gets a heading naming that day instead of a range.
    one.start = one.anchor;
    const std::vector<std::string> rows = Plain(HistoryBulletinRows(one, false));
    EXPECT_EQ(rows[0], "Calls on 4 Jun                                                          3 calls");
    EXPECT_EQ(rows[6], "     ─");
    EXPECT_EQ(rows[7], "     4 Jun");

    HistorySeries none = Series({0, 0}, 0);
    // Series fills the hours whatever the days hold, so they are cleared too; then the heading is
    // the only row left.
    none.logonsByHour = {};
    EXPECT_EQ(Plain(HistoryBulletinRows(none, false)),
              (std::vector<std::string>{"Calls per day, the last 2 days                                          0 calls"}));
}

}  // namespace
}  // namespace vd::test
