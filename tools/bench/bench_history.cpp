// vdbenchhistory: a board's history of years for the benchmark, stored
// through the history's own store: CALLS calls, 200 a day from a few
// hundred callers, on the days up to the day before yesterday (so the
// calls of the board's two logs, dated today and yesterday, are new to it).
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include "generator/history/history_store.h"
#include "platform/file_system.h"

namespace vd {
namespace {

// Spreads the requested number of calls over consecutive days and hands them to the store in
// batches, oldest day first. One running number determines everything in a record, so the same
// count gives the same calls, while the dates follow the local day of the run. The first batch
// that fails ends the program with the store's own exit code.
constexpr const char* kUsage =
    "usage: vdbenchhistory DATABASE CALLS\n"
    "  stores CALLS made-up calls, 200 a day, in the history DATABASE, up to the\n"
    "  day before yesterday\n";

constexpr int kCallsPerDay = 200;
constexpr int kCallers = 700;
constexpr int kDaysAtATime = 50;

CallDate Today() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return std::chrono::sys_days{std::chrono::year{tm.tm_year + 1900} / static_cast<unsigned>(tm.tm_mon + 1) /
                                 static_cast<unsigned>(tm.tm_mday)};
}

CallLogRecord MadeUp(uint32_t n) {
    CallLogRecord r;
    // The product wraps at 32 bits, which scatters successive calls over the callers: call 1 gives
    // caller 61. Town and baud derive from the caller, so they stay the same from call to call.
    const uint32_t who = (n * 2654435761u) % kCallers;
    r.Node = static_cast<uint8_t>(1 + n % 4);
    r.Name = ShortString<35>("Caller " + std::to_string(who));
    r.Alias = ShortString<35>("Handle " + std::to_string(who));
    r.Location = ShortString<25>("Town " + std::to_string(who % 97));
    r.Baud = who % 11 == 0 ? 0 : 2400 * static_cast<int32_t>(1 + who % 12);
    const int logoff = static_cast<int>((n * 7919u) % 1440);
    // Calls last 5 to 64 minutes, cut at midnight so that none begins the day before.
    const int logon = std::max(0, logoff - 5 - static_cast<int>(n % 60));
    // Hours and minutes as decimal digits: minute 713 becomes 1153.
    r.LogonTime = static_cast<uint16_t>(logon / 60 * 100 + logon % 60);
    r.LogoffTime = static_cast<uint16_t>(logoff / 60 * 100 + logoff % 60);
    r.Activity = static_cast<uint8_t>((n * 37) & 0xFE);
    return r;
}

}  // namespace
}  // namespace vd

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << vd::kUsage;
        return 2;
    }
    long calls = 0;
    const std::string count = argv[2];
    auto [end, ec] = std::from_chars(count.data(), count.data() + count.size(), calls);
    // The whole argument must be a positive number in range; "12x" is refused.
    if (ec != std::errc() || end != count.data() + count.size() || calls <= 0) {
        std::cerr << vd::kUsage;
        return 2;
    }
    vd::PosixFileSystem fs;
    vd::HistoryStore store(fs, vd::DosPath{argv[1], argv[1]});
    // Rounded up, so 201 calls take two days, the newest holding one.
    const long days = (calls + vd::kCallsPerDay - 1) / vd::kCallsPerDay;
    const vd::CallDate last = vd::Today() - std::chrono::days{2};
    uint32_t n = 0;
    // Counts days back from the last: 120 days go as 50, 50 and 20.
    for (long from = days - 1; from >= 0; from -= vd::kDaysAtATime) {
        std::vector<vd::HistoryLog> logs;
        for (long d = from; d > from - vd::kDaysAtATime && d >= 0; --d) {
            vd::HistoryLog log{last - std::chrono::days{d}, vd::HostRelease::V1_48, {}};
            for (int k = 0; k < vd::kCallsPerDay && static_cast<long>(n) < calls; ++k) log.calls.push_back(vd::MadeUp(n++));
            logs.push_back(std::move(log));
        }
        const vd::StoreOutcome outcome = store.Store(logs);
        if (outcome.failure) {
            std::cerr << outcome.failure->message << "\n";
            return outcome.failure->exitCode;
        }
    }
    return 0;
}
