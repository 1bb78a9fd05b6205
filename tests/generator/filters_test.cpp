// The filters of the listed calls (--hide, --hide-local, --hide-excluded,
// --collapse), alone and together, on one small BBS whose calls were chosen
// to show each rule: they change which lines are listed, never the day
// counts or the totals, and MaxCallers counts the lines after filtering.
#include <gtest/gtest.h>

#include "tests/generator/web_pages.h"
#include "tests/support/bbs_fixture.h"

namespace vd::test {
namespace {

// Calls in reading order; the comments give the number used below.
std::string FilterBbs(int maxCallers) {
    // The raw string is closed and reopened around maxcallers to insert the number. Times are
    // hours and minutes without leading zeros: 3 is 00:03 and 815 is 08:15. A baud of 0 is listed
    // as Local. The exclude flag is 0x10 in the user records, so --hide-excluded drops the sysop's
    // calls 2 and 6 as well as Clara's call 8.
    return R"([VARDO.CFG]
ezycom="ezy" ascii="txt" ansi="txt" avatar="txt" userbase="users" maxcallers=)" +
           std::to_string(maxCallers) + R"(
colours=15,15,1,11,1,15,15,9,7,8,15,1
[YESTER.BBS]
# 1
node=1 name="Ann Lindqvist" alias="Annie" location="Uppsala" baud=2400 logon=2215 logoff=2250 activity=--DR----
# 2: the sysop at the console
node=3 name="Sysop" alias="The Boss" location="Console" baud=0 logon=2300 logoff=2330 activity=---RSO--
# 3
node=1 name="Ann Lindqvist" alias="Annie" location="Uppsala" baud=2400 logon=2350 logoff=2358 activity=-U------
[TODAY.BBS]
# 4: Ann again, five minutes after midnight, in other letters
node=2 name=" ann lindqvist" alias="Annie" location="Uppsala" baud=9600 logon=3 logoff=20 activity=----S---
# 5
node=2 name="Bert Olsen" alias="Bo" location="Bergen" baud=14400 logon=815 logoff=840 activity=-U------
# 6: the sysop from outside
node=1 name="Sysop" alias="The Boss" location="Home" baud=28800 logon=845 logoff=900 activity=-----O--
# 7: Bert, ten minutes after his last log-off
node=4 name="BERT OLSEN" alias="Bo" location="Bergen" baud=19200 logon=850 logoff=910 activity=--D-----
# 8: a user flagged "exclude user"
node=1 name="Clara Meyer" alias="Cee" location="Kiel" baud=9600 logon=1201 logoff=1230 activity=N------P
# 9: a local test log-on
node=3 name="Dora Test" alias="Dee" location="Console" baud=0 logon=1300 logoff=1310 activity=--------
[USERS.BBS]
username="Ann Lindqvist" flags=0x00 messages=10 uploads=1 downloads=2 uploadkb=100 downloadkb=200
username="sysop" flags=0x10 messages=999 uploads=999 downloads=999 uploadkb=999 downloadkb=999
username="Clara Meyer" flags=0x10 messages=5 uploads=3 downloads=4 uploadkb=50 downloadkb=60
username="Bert Olsen" flags=0x00 messages=1 uploads=0 downloads=0 uploadkb=0 downloadkb=0
[SYSINFO.BBS]
totalcalls=4321
)";
}

struct Listed {
    std::vector<std::string> lines;  // caller lines, newest first, blanks closed up
    std::string rest;                // everything after the lower rule
};

// The caller lines of a plain bulletin as "name|node|baud|letters|times".
Listed ReadListed(const Bytes& asc) {
    // The bulletin draws two rules of 79 characters, and the caller lines stand between them. The
    // second search starts past the end of the first rule, or it would find the same one again.
    const std::string rule(79, '\xC4');
    size_t upper = asc.find(rule);
    size_t lower = asc.find(rule, upper + rule.size());
    Listed listed;
    listed.rest = asc.substr(lower);
    // The start skips the rule and its two line-end bytes. A caller line is 79 columns plus two
    // such bytes, which makes the step of 81.
    for (size_t at = upper + rule.size() + 2; at < lower; at += 81) {
        std::string line = asc.substr(at, 79);
        auto cell = [&](size_t from, size_t width) {
            std::string text = line.substr(from, width);
            // Only trailing blanks go, so the leading blank in call 4's name survives into the
            // result. For an all-blank cell the search gives npos, and adding 1 wraps to 0, which
            // yields an empty string.
            return text.substr(0, text.find_last_not_of(' ') + 1);
        };
        // The columns from 23 to 44 are left out of the comparison. The times cell starts at 68
        // and is 11 wide, ending exactly at column 79.
        listed.lines.push_back(cell(0, 23) + "|" + cell(45, 6) + "|" + cell(51, 7) + "|" + cell(58, 8) + "|" + cell(68, 11));
    }
    return listed;
}

struct FilterCase {
    std::string name;
    std::vector<std::string> args;
    std::vector<std::string> expected;
    // More than the nine calls of the BBS, so the limit plays no part unless a case sets its own.
    int maxCallers = 20;
};

std::ostream& operator<<(std::ostream& out, const FilterCase& c) { return out << c.name; }

class Filters : public testing::TestWithParam<FilterCase> {};

TEST_P(Filters, ListTheExpectedLinesAndKeepEveryCount) {
    const FilterCase& c = GetParam();
    BbsFixture bbs(FilterBbs(c.maxCallers));
    RunResult run = bbs.RunVardo(c.args);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    Listed listed = ReadListed(ReadFile(bbs / "txt/LASTCALL.ASC"));
    EXPECT_EQ(listed.lines, c.expected);

    // The statistics block is the same as without any filter.
    BbsFixture plain(FilterBbs(c.maxCallers));
    // The comparison run keeps -Q and -A, which are not filters, and drops the filter options
    // together with their values. The match is exact, so a case has to spell these two in
    // capitals.
    std::vector<std::string> plainArgs;
    for (const std::string& a : c.args)
        if (a == "-Q" || a == "-A") plainArgs.push_back(a);
    ASSERT_EQ(plain.RunVardo(plainArgs).exitCode, 0);
    // Everything from the lower rule on must match byte for byte, although the lines above it may
    // differ.
    EXPECT_EQ(listed.rest, ReadListed(ReadFile(plain / "txt/LASTCALL.ASC")).rest);
    // Calls 4 to 9 are today's six and calls 1 to 3 yesterday's three, in each case of the table,
    // however many lines it hides.
    EXPECT_NE(listed.rest.find("Today's calls (6)            Yesterday's calls (3)"), std::string::npos);

    // The coloured bulletins list the same lines.
    for (const char* kind : {"ANS", "AVT"}) {
        std::string coloured = ReadFile(bbs / (std::string("txt/LASTCALL.") + kind));
        for (const std::string& line : listed.lines) {
            // The name alone is searched for, since colour codes may stand between the cells of a
            // coloured line.
            std::string name = line.substr(0, line.find('|'));
            EXPECT_NE(coloured.find(name), std::string::npos) << kind << ": " << name;
        }
    }
}

// The digits in these names are the call numbers from the BBS text above, and the constants run
// from the newest call to the oldest.
const std::string kDora = "Dora Test|3|Local|--------|13:00-13:10";
const std::string kClara = "Clara Meyer|1|9600|N------P|12:01-12:30";
const std::string kBert7 = "BERT OLSEN|4|19200|--D-----|08:50-09:10";
const std::string kSysop6 = "Sysop|1|28800|-----O--|08:45-09:00";
const std::string kBert5 = "Bert Olsen|2|14400|-U------|08:15-08:40";
const std::string kAnn4 = " ann lindqvist|2|9600|----S---|00:03-00:20";
const std::string kAnn3 = "Ann Lindqvist|1|2400|-U------|23:50-23:58";
const std::string kSysop2 = "Sysop|3|Local|---RSO--|23:00-23:30";
const std::string kAnn1 = "Ann Lindqvist|1|2400|--DR----|22:15-22:50";
// Rolled up: the first log-on, the last log-off, node, baud and name of the
// last call, the activities of all.
const std::string kAnn34 = " ann lindqvist|2|9600|-U--S---|23:50-00:20";
// Calls 1, 3 and 4 give --DR----, -U------ and ----S---, which merge position by position into
// -UDRS---. The log-on 22:15 is from call 1; the log-off 00:20, node 2 and 9600 baud are from call
// 4.
const std::string kAnn134 = " ann lindqvist|2|9600|-UDRS---|22:15-00:20";
const std::string kBert57 = "BERT OLSEN|4|19200|-UD-----|08:15-09:10";

// The collapse limit includes its end and is measured from one log-off to the next log-on. Ann's
// 23:58 to 00:03 is 5 minutes, so 5 joins calls 3 and 4 and 4 does not. Bert's 08:40 to 08:50 is
// 10, so 10 joins and 9 does not, once the sysop's call between them is hidden. With 60, the gap
// from 22:50 to 23:50 is bridged too, which chains Ann's three calls. Names are matched without
// regard to letter case or outer blanks, as calls 3 and 4 show.
INSTANTIATE_TEST_SUITE_P(
    Cases, Filters,
    testing::Values(
        FilterCase{"NoFilter", {}, {kDora, kClara, kBert7, kSysop6, kBert5, kAnn4, kAnn3, kSysop2, kAnn1}},
        FilterCase{"HideByName", {"--hide", "Sysop"}, {kDora, kClara, kBert7, kBert5, kAnn4, kAnn3, kAnn1}},
        FilterCase{"HideByAliasAnyCaseAndBlanks", {"--hide=  the BOSS "}, {kDora, kClara, kBert7, kBert5, kAnn4, kAnn3, kAnn1}},
        FilterCase{"HideTwoNames", {"--hide", "sysop", "--hide", "dora test"}, {kClara, kBert7, kBert5, kAnn4, kAnn3, kAnn1}},
        FilterCase{"HideByRealNameWhileShowingAliases", {"-A", "--hide", "Clara Meyer"},
                   {"Dee|3|Local|--------|13:00-13:10", "Bo|4|19200|--D-----|08:50-09:10",
                    "The Boss|1|28800|-----O--|08:45-09:00", "Bo|2|14400|-U------|08:15-08:40",
                    "Annie|2|9600|----S---|00:03-00:20", "Annie|1|2400|-U------|23:50-23:58",
                    "The Boss|3|Local|---RSO--|23:00-23:30", "Annie|1|2400|--DR----|22:15-22:50"}},
        FilterCase{"HideLocal", {"--hide-local"}, {kClara, kBert7, kSysop6, kBert5, kAnn4, kAnn3, kAnn1}},
        FilterCase{"HideExcluded", {"--hide-excluded"}, {kDora, kBert7, kBert5, kAnn4, kAnn3, kAnn1}},
        FilterCase{"HideExcludedInQuickMode", {"-Q", "--hide-excluded"}, {kDora, kBert7, kBert5, kAnn4, kAnn3, kAnn1}},
        FilterCase{"CollapseAcrossMidnight", {"--collapse", "5"},
                   {kDora, kClara, kBert7, kSysop6, kBert5, kAnn34, kSysop2, kAnn1}},
        FilterCase{"CollapseOneMinuteShort", {"--collapse", "4"},
                   {kDora, kClara, kBert7, kSysop6, kBert5, kAnn4, kAnn3, kSysop2, kAnn1}},
        // Hidden calls are not there to collapse with, and no longer keep
        // the calls around them apart.
        FilterCase{"HiddenAndCollapsed", {"--hide", "Sysop", "--collapse", "10"}, {kDora, kClara, kBert57, kAnn34, kAnn1}},
        FilterCase{"HiddenAndCollapsedOneMinuteShort", {"--hide", "Sysop", "--collapse=9"},
                   {kDora, kClara, kBert7, kBert5, kAnn34, kAnn1}},
        FilterCase{"CollapseThreeCalls", {"--hide-excluded", "--collapse", "60"}, {kDora, kBert57, kAnn134}},
        FilterCase{"EveryFilter", {"--hide-local", "--hide-excluded", "--hide", "bert olsen", "--collapse", "10"}, {kAnn34, kAnn1}},
        // MaxCallers 3: the three newest listed lines, whatever was hidden
        // or rolled up among the newer calls.
        FilterCase{"MaxCallersWithoutFilter", {}, {kDora, kClara, kBert7}, 3},
        FilterCase{"MaxCallersAfterHiding", {"--hide-local", "--hide-excluded"}, {kBert7, kBert5, kAnn4}, 3},
        FilterCase{"MaxCallersAfterCollapsing", {"--hide", "Sysop", "--hide", "Dora Test", "--collapse", "10"},
                   {kClara, kBert57, kAnn34}, 3}),
    [](const testing::TestParamInfo<FilterCase>& param) { return param.param.name; });

TEST(Filters, WithoutFilterOptionsTheBulletinsAreThoseOfAPlainRun) {
    // The outputs alone change no bulletin.
    BbsFixture plain(FilterBbs(5));
    BbsFixture outputs(FilterBbs(5));
    ASSERT_EQ(plain.RunVardo({"-a"}).exitCode, 0);
    // The -a stands between options that take a value, so it must neither be swallowed by them nor
    // lose its effect. The limit of 5 is below the nine calls, so both runs also have to cut the
    // list alike.
    ASSERT_EQ(outputs.RunVardo({"--text", "t", "-a", "--html", "h", "--json", "j"}).exitCode, 0);
    for (const char* file : {"txt/LASTCALL.ASC", "txt/LASTCALL.ANS", "txt/LASTCALL.AVT"})
        EXPECT_EQ(ReadFile(outputs / file), ReadFile(plain / file)) << file;
}

TEST(Filters, HideExcludedNeedsTheUserBaseEvenInQuickMode) {
    BbsFixture bbs(FilterBbs(10));
    std::filesystem::remove(bbs / "users/USERS.BBS");
    // The quick run comes first to show that -Q alone manages without USERS.BBS. The failure below
    // is thus due to --hide-excluded, which needs the flags stored there.
    RunResult quick = bbs.RunVardo({"-Q"});
    EXPECT_EQ(quick.exitCode, 0);
    RunResult run = bbs.RunVardo({"-Q", "--hide-excluded"});
    EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
    EXPECT_NE(run.err.find("USERS.BBS"), std::string::npos) << run.err;
}

TEST(Filters, JsonCountsTheCallsOfARolledUpLine) {
    BbsFixture bbs(FilterBbs(20));
    // The JSON carries calendar dates, so the log times are set explicitly and the zone below is
    // pinned to UTC; otherwise the expected date could shift with the host's clock and zone.
    SetLogTimes(bbs, UtcTime(2024, 6, 3, 23, 0), UtcTime(2024, 6, 4, 9, 0));
    RunOptions utc;
    utc.env = {{"TZ", "UTC0"}};
    // Hiding the sysop removes call 2 from between Ann's first two calls, and the 60 minutes
    // between those are just within the limit.
    ASSERT_EQ(bbs.RunVardo({"--hide", "Sysop", "--collapse", "60", "--json", "calls.json"}, utc).exitCode, 0);
    std::string json = ReadFile(bbs / "calls.json");
    // Ann's three calls, the first of them yesterday at 22:15.
    EXPECT_NE(json.find("\"name\": \" ann lindqvist\",\n      \"location\": \"Uppsala\",\n      \"baud\": 9600,\n"
                        "      \"activities\": [\"Upload\", \"Download\", \"Read Mail\", \"Sent Mail\"],\n"
                        "      \"logon\": \"22:15\",\n      \"logoff\": \"00:20\",\n      \"day\": \"yesterday\",\n"
                        "      \"date\": \"2024-06-03\",\n      \"calls\": 3\n"),
              std::string::npos)
        << json;
    // The totals still count calls and not lines: the three rolled-up calls and the hidden ones
    // are all in them.
    EXPECT_NE(json.find("\"todayCalls\": 6,\n    \"yesterdayCalls\": 3,"), std::string::npos);
}

}  // namespace
}  // namespace vd::test
