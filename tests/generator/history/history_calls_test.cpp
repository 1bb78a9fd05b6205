// How a call of the history is known, and which of a log's calls a run
// stores: pure rules, in memory.
#include <gtest/gtest.h>

#include <functional>

#include "generator/history/history_calls.h"
#include "tests/generator/history/history_test_support.h"
#include "tests/generator/web_pages.h"

namespace vd::test {
namespace {

TEST(CallIdentity, IsTheSameForACallReadFromEitherRelease) {
    const CallLogRecord call = Call("Åsa Öberg", 2350, 12, 3, 33600);
    const std::string bytes102 = LogBytes({call}, HostRelease::V1_02);
    std::string bytes148 = LogBytes({call}, HostRelease::V1_48);
    bytes148[CallLogRecord::kSpareAt148] = 'x';  // the spare bytes are the host's business
    const auto decode = [](const std::string& bytes, HostRelease release) {
        return CallLogRecord::Decode(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                                     CallLogRecord::Layout(release));
    };
    EXPECT_EQ(CallIdentity(decode(bytes102, HostRelease::V1_02)), CallIdentity(decode(bytes148, HostRelease::V1_48)));
    EXPECT_EQ(CallFingerprint(Day(2024, 6, 3), decode(bytes102, HostRelease::V1_02)),
              CallFingerprint(Day(2024, 6, 3), decode(bytes148, HostRelease::V1_48)));
}

TEST(CallIdentity, ChangesWithEveryFieldTheHistoryKeeps) {
    const CallLogRecord base = Call("Ann", 905, 1010);
    const std::vector<std::pair<const char*, std::function<void(CallLogRecord&)>>> changes = {
        {"node", [](CallLogRecord& r) { r.Node = 2; }},
        {"name", [](CallLogRecord& r) { r.Name = ShortString<35>("Anne"); }},
        {"alias", [](CallLogRecord& r) { r.Alias = ShortString<35>("Annie"); }},
        {"location", [](CallLogRecord& r) { r.Location = ShortString<25>("Bergen"); }},
        {"baud", [](CallLogRecord& r) { r.Baud = 70000; }},
        {"logon", [](CallLogRecord& r) { r.LogonTime = 906; }},
        {"logoff", [](CallLogRecord& r) { r.LogoffTime = 1011; }},
        {"activity", [](CallLogRecord& r) { r.Activity ^= 0x80; }},
        // The fields are not run together: a text's end is its own.
        {"name and alias shifted", [](CallLogRecord& r) {
             r.Name = ShortString<35>("AnnA");
             r.Alias = ShortString<35>("nn A");
         }},
    };
    for (const auto& [what, change] : changes) {
        CallLogRecord changed = base;
        change(changed);
        EXPECT_NE(CallIdentity(changed), CallIdentity(base)) << what;
        EXPECT_NE(CallFingerprint(Day(2024, 6, 3), changed), CallFingerprint(Day(2024, 6, 3), base)) << what;
    }
    EXPECT_NE(CallFingerprint(Day(2024, 6, 3), base), CallFingerprint(Day(2024, 6, 4), base)) << "the day is part of it";
}

TEST(IsCall, OnlyARecordWithANameIsACall) {
    EXPECT_TRUE(IsCall(Call("x", 0, 0)));
    EXPECT_FALSE(IsCall(CallLogRecord{})) << "the zeros of a stretch never written";
    EXPECT_FALSE(IsCall(Call("   ", 905, 910)));
}

// A log's records and the copies the history holds, and the positions of
// the calls a run stores.
struct ToStoreCase {
    const char* name;
    std::vector<CallLogRecord> log;
    std::vector<std::pair<CallLogRecord, int64_t>> held;
    std::vector<size_t> stored;
};

const CallLogRecord kA = Call("Ann", 905, 1010), kB = Call("Bert", 1100, 1130), kC = Call("Clara", 1200, 1230);

TEST(CallsToStore, StoresOnlyTheCopiesBeyondThoseHeld) {
    const std::vector<ToStoreCase> cases = {
        {"all new", {kA, kB, kC}, {}, {0, 1, 2}},
        {"nothing new: the same log read again", {kA, kB, kC}, {{kA, 1}, {kB, 1}, {kC, 1}}, {}},
        {"the log grew", {kA, kB, kC}, {{kA, 1}}, {1, 2}},
        {"two identical records are two calls", {kA, kA}, {}, {0, 1}},
        {"the second of two identical records", {kA, kB, kA}, {{kA, 1}, {kB, 1}}, {2}},
        {"cut to fewer copies than held: nothing", {kA}, {{kA, 2}}, {}},
        {"rewritten in another order: nothing", {kC, kA, kB}, {{kA, 1}, {kB, 1}, {kC, 1}}, {}},
        {"cut and grown again", {kA, kC}, {{kA, 1}, {kB, 1}}, {1}},
        {"a blank record is no call", {CallLogRecord{}, kA, CallLogRecord{}}, {}, {1}},
        {"an empty log", {}, {{kA, 1}}, {}},
    };
    for (const ToStoreCase& c : cases) {
        HistoryLog log{Day(2024, 6, 3), HostRelease::V1_02, c.log};
        CallCopies held;
        for (const auto& [call, copies] : c.held) held[CallIdentity(call)] += copies;
        EXPECT_EQ(CallsToStore(log, held), c.stored) << c.name;
    }
}

TEST(CallDates, AreWrittenAndReadAsIsoDates) {
    EXPECT_EQ(DateText(Day(2024, 3, 5)), "2024-03-05");
    EXPECT_EQ(ParseDateText("2024-03-05"), Day(2024, 3, 5));
    EXPECT_EQ(ParseDateText("1999-12-31"), Day(1999, 12, 31));
    for (const char* wrong : {"", "2024-3-05", "2024-02-30", "2024/03/05", "2024-03-0x", "12024-03-05"})
        EXPECT_FALSE(ParseDateText(wrong)) << wrong;
    LocalTime t;
    t.year = 2024;
    t.month = 6;
    t.day = 4;
    EXPECT_EQ(DateOf(t), Day(2024, 6, 4));
}

// A zone of a fixed offset: the instant is the local time less the offset.
ZoneRule FixedZone(long offset) {
    return [offset](CallDate day, int minutes) {
        const auto local = std::chrono::sys_seconds{day} + std::chrono::minutes{minutes};
        return ZonedTime{static_cast<std::time_t>(local.time_since_epoch().count()) - offset, offset};
    };
}

TEST(CallTimes, ALogOnLaterThanTheLogOffWasTheDayBefore) {
    const ZoneRule zone = FixedZone(3600);
    const CallTimes across = TimesOf(Call("Ann", 2350, 15), Day(2024, 6, 4), zone);
    EXPECT_EQ(across.logoff.instant, UtcTime(2024, 6, 3, 23, 15));
    EXPECT_EQ(across.logon.instant, UtcTime(2024, 6, 3, 22, 50));
    const CallTimes within = TimesOf(Call("Ann", 905, 1010), Day(2024, 6, 4), zone);
    EXPECT_EQ(within.logon.instant, UtcTime(2024, 6, 4, 8, 5));
    EXPECT_EQ(within.logoff.instant, UtcTime(2024, 6, 4, 9, 10));
    EXPECT_EQ(within.logoff.utcOffset, 3600);
    // Not checked as clock times, as the bulletins show them: 13:75 is 14:15.
    EXPECT_EQ(TimesOf(Call("Ann", 1300, 1375), Day(2024, 6, 4), zone).logoff.instant, UtcTime(2024, 6, 4, 13, 15));
}

TEST(CallTimes, FollowTheHostsZoneIntoSummerTime) {
    ScopedTimeZone zone(kCentralEurope);
    // On 31 March 2024 the clocks went from 02:00 to 03:00: a call from
    // 01:50 to 03:10 on the clock took twenty minutes.
    const CallTimes call = TimesOf(Call("Ann", 150, 310), Day(2024, 3, 31), HostZone());
    EXPECT_EQ(call.logon.instant, UtcTime(2024, 3, 31, 0, 50));
    EXPECT_EQ(call.logon.utcOffset, 3600);
    EXPECT_EQ(call.logoff.instant, UtcTime(2024, 3, 31, 1, 10));
    EXPECT_EQ(call.logoff.utcOffset, 7200);
    // In the autumn the hour from 02:00 is shown twice; either instant is
    // one the clock showed, and the offset is the one of that instant.
    const CallTimes autumn = TimesOf(Call("Ann", 100, 230), Day(2024, 10, 27), HostZone());
    EXPECT_TRUE(autumn.logoff.instant == UtcTime(2024, 10, 27, 0, 30) || autumn.logoff.instant == UtcTime(2024, 10, 27, 1, 30));
    EXPECT_EQ(autumn.logoff.utcOffset, autumn.logoff.instant == UtcTime(2024, 10, 27, 0, 30) ? 7200 : 3600);
}

}  // namespace
}  // namespace vd::test
