#pragma once

// A month of a BBS's calls, written as the host writes them, for the tests
// of the history: each call's record is appended to TODAY.BBS at its
// log-off (the log's time set to that moment), and at midnight TODAY.BBS is
// renamed to YESTER.BBS (which keeps its time) and a new, empty TODAY.BBS
// begins. The clock is the logs' times alone; the local time is the
// process's time zone (TZ), so summer time begins where the zone says.
//
// Between the calls, at moments the plan chooses, the test runs vardo (or
// what stores the history) on the logs as they are then: several times a
// day, never on the days the plan leaves out. The month knows every call
// the host logged and which of them a run could read, so a test can count
// what the history must hold.
//
// On purpose the month holds: calls across midnight (logged the day they
// end), a caller who drops the line twice in a minute (two identical
// records), new users (their first call flagged N), local calls, a day
// the host is upgraded from 1.02 to 1.48 (from that midnight on TODAY.BBS
// holds 128-byte records, YESTER.BBS still the day before's 106-byte
// ones), optionally a day whose log the host cuts short and goes on
// writing, and the local clock's change to summer time when the zone has
// one in the month.

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <vector>

#include "common/bbs_records.h"

namespace vd {

struct MonthPlan {
    std::chrono::sys_days first;  // the first day, on the local calendar
    int days = 30;
    uint32_t seed = 29;
    // The first day the host runs release 1.48 (from its midnight), if any.
    std::optional<std::chrono::sys_days> upgrade;
    std::set<std::chrono::sys_days> withoutRuns;  // days on which vardo does not run
    int runsPerDay = 4;
    std::optional<std::chrono::sys_days> cut;  // a day whose log is cut to half in the evening
};

struct SimulatedCall {
    std::chrono::sys_days day;  // the log's day: the day of its log-off
    CallLogRecord record;
    HostRelease release = HostRelease::V1_02;
    std::time_t logoff = 0;  // when it was logged
    bool read = false;       // a run read it in a log
};

class SimulatedMonth {
public:
    // The logs go into dir (which must exist); nothing is written yet.
    SimulatedMonth(std::filesystem::path dir, MonthPlan plan);

    // Goes on to the next moment a run is due, writing the calls and
    // turning the logs over at each midnight on the way; false once the
    // month is over (then the logs are as the last day left them).
    bool NextRun();
    // The moment of the run now due, and the day it is on.
    std::time_t now() const { return now_; }
    std::chrono::sys_days today() const { return today_; }
    HostRelease release() const { return release_; }

    // The run now due read the logs: the calls they hold count as read.
    void Read();

    const std::vector<SimulatedCall>& calls() const { return calls_; }
    // The calls some run read, each once.
    std::vector<SimulatedCall> ReadCalls() const;

private:
    struct Event {
        std::time_t at;
        enum Kind { Call, Midnight, Run, Cut } kind;
        size_t call = 0;  // for Call: the index in calls_
    };
    void Plan();
    void Apply(const Event& event);
    void StartLog(std::time_t at);
    std::filesystem::path Today() const { return dir_ / "TODAY.BBS"; }
    std::filesystem::path Yesterday() const { return dir_ / "YESTER.BBS"; }

    std::filesystem::path dir_;
    MonthPlan plan_;
    std::mt19937 random_;
    std::vector<SimulatedCall> calls_;
    std::vector<Event> events_;
    size_t next_ = 0;
    std::time_t now_ = 0;
    std::chrono::sys_days today_{};
    HostRelease release_ = HostRelease::V1_02;
    // The calls each log holds now, by index.
    std::vector<size_t> todayLog_, yesterdayLog_;
};

// Local midnight of a day plus minutes, as the host's clock says it.
std::time_t LocalMoment(std::chrono::sys_days day, int minutes);

}  // namespace vd
