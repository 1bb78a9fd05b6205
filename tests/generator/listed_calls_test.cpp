// The rules of rolling up and keeping listed calls, on records made in
// memory: the cases the fixtures of the program tests do not reach.
#include <gtest/gtest.h>

#include "generator/call_filters.h"

namespace vd {
namespace {

struct Call {
    const char* name;
    uint16_t logon, logoff;
    CallDay day = CallDay::Today;
    uint8_t node = 1;
};

CallLogRecord Record(const Call& c) {
    CallLogRecord r;
    r.Name = ShortString<35>(c.name);
    r.Alias = ShortString<35>(std::string(c.name) + " alias");
    r.Node = c.node;
    r.Baud = 2400;
    r.LogonTime = c.logon;
    r.LogoffTime = c.logoff;
    return r;
}

// "name node logon-logoff xN" for each listed line, oldest first.
std::vector<std::string> Listed(const ListedCalls& calls) {
    std::vector<std::string> lines;
    for (size_t k = 1; k <= calls.Count(); ++k) {
        const ListedCall& c = calls.At(k);
        lines.push_back(c.record.Name.text + " " + std::to_string(c.record.Node) + " " + std::to_string(c.record.LogonTime) +
                        "-" + std::to_string(c.record.LogoffTime) + " x" + std::to_string(c.calls));
    }
    return lines;
}

struct RollUpCase {
    const char* name;
    int minutes;
    std::vector<Call> calls;
    std::vector<std::string> expected;
};

std::ostream& operator<<(std::ostream& out, const RollUpCase& c) { return out << c.name; }

class RollUp : public testing::TestWithParam<RollUpCase> {};

TEST_P(RollUp, ListsTheExpectedLines) {
    const RollUpCase& c = GetParam();
    CallFilters filters;
    filters.collapseMinutes = c.minutes;
    ListedCalls listed(filters, {});
    for (const Call& call : c.calls) listed.Offer(Record(call), call.day);
    EXPECT_EQ(Listed(listed), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RollUp,
    testing::Values(
        RollUpCase{"ZeroMinutesOnlyBackToBack", 0, {{"Ann", 900, 930}, {"Ann", 930, 940}, {"Ann", 941, 950}},
                   {"Ann 1 900-940 x2", "Ann 1 941-950 x1"}},
        // A second node while the first call is still on: one line, which
        // ends with the later log-off.
        RollUpCase{"OverlappingCallOnASecondNode", 0, {{"Ann", 900, 1000}, {"Ann", 910, 920, CallDay::Today, 2}},
                   {"Ann 2 900-1000 x2"}},
        // A log-on before the previous one (the log out of order) is not
        // the same sitting.
        RollUpCase{"EarlierLogonIsNotRolledUp", 60, {{"Ann", 900, 930}, {"Ann", 800, 810}},
                   {"Ann 1 900-930 x1", "Ann 1 800-810 x1"}},
        // A call over midnight is in the log of its log-off, whichever log
        // the calls around it are in.
        RollUpCase{"OverMidnightInOneLog", 10, {{"Ann", 2350, 5, CallDay::Yesterday}, {"Ann", 10, 20, CallDay::Yesterday}},
                   {"Ann 1 2350-20 x2"}},
        RollUpCase{"OverMidnightIntoTodaysLog", 5, {{"Ann", 2340, 2345, CallDay::Yesterday}, {"Ann", 2350, 5, CallDay::Today}},
                   {"Ann 1 2340-5 x2"}},
        RollUpCase{"OverMidnightThenToday", 5, {{"Ann", 2350, 5, CallDay::Today}, {"Ann", 10, 20, CallDay::Today}},
                   {"Ann 1 2350-20 x2"}},
        RollUpCase{"SameTimeOnTheNextDayIsNotClose", 10,
                   {{"Ann", 900, 930, CallDay::Yesterday}, {"Ann", 935, 940, CallDay::Today}},
                   {"Ann 1 900-930 x1", "Ann 1 935-940 x1"}},
        RollUpCase{"OtherCallerInBetween", 60, {{"Ann", 900, 930}, {"Bo", 931, 932}, {"Ann", 933, 940}},
                   {"Ann 1 900-930 x1", "Bo 1 931-932 x1", "Ann 1 933-940 x1"}},
        RollUpCase{"NamesMatchWithoutCaseAndAccents", 5, {{"J\x81rgen", 900, 930}, {"  J\x9ARGEN ", 931, 940}},
                   {"  J\x9ARGEN  1 900-940 x2"}}),
    [](const testing::TestParamInfo<RollUpCase>& param) { return param.param.name; });

TEST(ListedCallsTest, KeepsTheNewest200LinesAfterFiltering) {
    CallFilters filters;
    filters.hiddenNames = {"Sysop"};
    ListedCalls listed(filters, {});
    // 300 calls of callers, each followed by a call of the sysop.
    for (int i = 0; i < 300; ++i) {
        std::string name = "Caller " + std::to_string(i);
        listed.Offer(Record({name.c_str(), 900, 930}), CallDay::Today);
        listed.Offer(Record({"sysop", 900, 930}), CallDay::Today);
    }
    ASSERT_EQ(listed.Count(), 200u);
    EXPECT_EQ(listed.At(1).record.Name.text, "Caller 100");
    EXPECT_EQ(listed.At(200).record.Name.text, "Caller 299");
}

TEST(ListedCallsTest, KeepsTheNewest200InReadingOrder) {
    ListedCalls listed;
    for (int i = 1; i <= 450; ++i) listed.Offer(Record({std::to_string(i).c_str(), 900, 930}), CallDay::Today);
    ASSERT_EQ(listed.Count(), 200u);
    EXPECT_EQ(listed.At(1).record.Name.text, "251");
    EXPECT_EQ(listed.At(200).record.Name.text, "450");
}

// Records offered as the bytes of a log, in either release's layout, are
// listed as the same records decoded: the newest 200 of them after
// Settle(), with their day and the minutes that roll calls up; with a
// filter, every record is still looked at.
TEST(ListedCallsTest, RecordsOfferedAsBytesAreListedAsTheRecordsDecoded) {
    struct Mode {
        const char* name;
        CallFilters filters;
    };
    CallFilters hideLocal;
    hideLocal.hideLocal = true;
    for (const Mode& mode : {Mode{"no filter", {}}, Mode{"--hide-local", hideLocal}}) {
        for (HostRelease release : {HostRelease::V1_02, HostRelease::V1_48}) {
            SCOPED_TRACE(std::string(mode.name) + ", release " + (release == HostRelease::V1_02 ? "1.02" : "1.48"));
            const CallLogLayout& layout = CallLogRecord::Layout(release);
            ListedCalls fromBytes(mode.filters, {}), fromRecords(mode.filters, {});
            for (int i = 0; i < 333; ++i) {
                std::string name = "Caller " + std::to_string(i);
                CallLogRecord r = Record({name.c_str(), static_cast<uint16_t>(2300 + i % 60), static_cast<uint16_t>(i % 60),
                                          i < 150 ? CallDay::Yesterday : CallDay::Today, static_cast<uint8_t>(i % 9)});
                r.Baud = i % 3 == 0 ? 0 : 300 * (i % 200);  // within the 16 bits of release 1.02
                r.Location = ShortString<25>("Place " + std::to_string(i));
                r.Activity = static_cast<uint8_t>(i);
                std::vector<uint8_t> bytes(layout.size, 0xEE);  // the spare bytes are not ours
                r.EncodeInto(bytes, layout);
                const CallDay day = i < 150 ? CallDay::Yesterday : CallDay::Today;
                fromBytes.Offer(bytes, layout, day);
                fromRecords.Offer(r, day);
            }
            fromBytes.Settle();
            ASSERT_EQ(fromBytes.Count(), fromRecords.Count());
            ASSERT_EQ(fromBytes.Count(), 200u);
            for (size_t k = 1; k <= fromBytes.Count(); ++k) {
                const ListedCall& a = fromBytes.At(k);
                const ListedCall& b = fromRecords.At(k);
                ASSERT_EQ(a.record.Name, b.record.Name) << k;
                EXPECT_EQ(a.record.Alias, b.record.Alias) << k;
                EXPECT_EQ(a.record.Location, b.record.Location) << k;
                EXPECT_EQ(a.record.Node, b.record.Node) << k;
                EXPECT_EQ(a.record.Baud, b.record.Baud) << k;
                EXPECT_EQ(a.record.LogonTime, b.record.LogonTime) << k;
                EXPECT_EQ(a.record.LogoffTime, b.record.LogoffTime) << k;
                EXPECT_EQ(a.record.Activity, b.record.Activity) << k;
                EXPECT_EQ(a.day, b.day) << k;
                EXPECT_EQ(a.calls, b.calls) << k;
                EXPECT_EQ(a.logonMinute, b.logonMinute) << k;
                EXPECT_EQ(a.logoffMinute, b.logoffMinute) << k;
            }
            // The newest call is the last line; with --hide-local the local
            // calls (every third) are gone.
            EXPECT_EQ(fromBytes.At(fromBytes.Count()).record.Name.text, "Caller 332");
            EXPECT_EQ(fromBytes.At(1).record.Name.text, mode.filters.hideLocal ? "Caller 32" : "Caller 133");
        }
    }
}

// A log cut while it was read is read again from the start: what was
// offered before is forgotten, as if the list were new.
TEST(ListedCallsTest, ForgottenCallsLeaveNothingBehind) {
    CallFilters rollUp;
    rollUp.collapseMinutes = 15;
    const CallLogLayout& layout = CallLogRecord::Layout(HostRelease::V1_02);
    for (const CallFilters& filters : {CallFilters{}, rollUp}) {
        SCOPED_TRACE(filters.collapseMinutes ? "rolled up" : "as bytes");
        auto offer = [&](ListedCalls& listed, int from, int count) {
            for (int i = from; i < from + count; ++i) {
                std::string name = "Caller " + std::to_string(i % 7);
                CallLogRecord r = Record({name.c_str(), static_cast<uint16_t>(800 + i), static_cast<uint16_t>(805 + i)});
                std::vector<uint8_t> bytes(layout.size, 0);
                r.EncodeInto(bytes, layout);
                listed.Offer(bytes, layout, CallDay::Today);
            }
        };
        ListedCalls reused(filters, {}), fresh(filters, {});
        offer(reused, 0, 250);
        reused.Forget();
        EXPECT_EQ(reused.Count(), 0u);
        offer(reused, 1000, 30);
        offer(fresh, 1000, 30);
        reused.Settle();
        fresh.Settle();
        EXPECT_EQ(Listed(reused), Listed(fresh));
        EXPECT_EQ(Listed(fresh).size(), 30u);
    }
}

TEST(ListedCallsTest, NameKeyIgnoresCaseAndSurroundingBlanksOnly) {
    EXPECT_EQ(NameKey("  ann  lindqvist "), "ANN  LINDQVIST");
    EXPECT_EQ(NameKey("\x84" "sa \x94" "berg \x87"), "\x8E" "SA \x99" "BERG \x80");
    EXPECT_EQ(NameKey("   "), "");
    EXPECT_EQ(MinuteOfDay(905), 9 * 60 + 5);
    EXPECT_EQ(MinuteOfDay(12345), 12 * 60 + 34);  // only the digits the line shows
    EXPECT_EQ(MinuteOfDay(1375), 13 * 60 + 75);
}

}  // namespace
}  // namespace vd
