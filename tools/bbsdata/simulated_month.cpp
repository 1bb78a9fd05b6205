/*
 * Plays a month of a board's life into a directory, so that a program reading its logs can be run
 * at many moments. The whole month is drawn first, as calls and a time-ordered list of events.
 * NextRun then applies events to the two log files until a run is due, and the caller looks at the
 * directory before asking for the next. Read marks the calls the logs hold at that moment, and
 * ReadCalls returns those marked so far. The index lists of both logs must change together with
 * the files.
 */
#include "tools/bbsdata/simulated_month.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <stdexcept>
#include <string>

#include "common/local_clock.h"
#include "tools/bbsdata/board_callers.h"

namespace vd {

namespace fs = std::filesystem;
using std::chrono::days;
using std::chrono::sys_days;

namespace {

using Person = BoardCaller;
constexpr const auto& kPeople = kBoardCallers;
// The first eight called before the month began.
constexpr size_t kOldCallers = kOldBoardCallers;
constexpr int kMinutesPerDay = 24 * 60;
constexpr uint8_t kNewUser = 0x01;

// The local clock shows the minute on that day (summer time skips some).
bool OnTheClock(sys_days day, int minutes) {
    // For a minute the clock skips, the moment found shows another time, so the comparison fails.
    const std::time_t t = LocalMoment(day, minutes);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm.tm_hour * 60 + tm.tm_min == minutes;
}

void SetTime(const fs::path& file, std::time_t at) {
    // Access and modification time are both set, in whole seconds.
    const timespec times[2] = {{at, 0}, {at, 0}};
    if (utimensat(AT_FDCWD, file.c_str(), times, 0) != 0) throw std::runtime_error("cannot set the time of " + file.string());
}

sys_days DayOf(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    return sys_days{std::chrono::year{tm.tm_year + 1900} / static_cast<unsigned>(tm.tm_mon + 1) / static_cast<unsigned>(tm.tm_mday)};
}

}  // namespace

std::time_t LocalMoment(sys_days day, int minutes) { return OnLocalClock(day, minutes).instant; }

SimulatedMonth::SimulatedMonth(fs::path dir, MonthPlan plan) : dir_(std::move(dir)), plan_(std::move(plan)), random_(plan_.seed) {
    Plan();
}

void SimulatedMonth::Plan() {
    // One generator serves all draws, so adding, removing or moving a draw changes everything
    // drawn after it for the same seed.
    auto below = [this](int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); };
    int totalWeight = 0;
    std::vector<bool> called(kPeople.size(), false);
    // Marked as having called, so the old callers never get the new-user flag.
    for (size_t k = 0; k < kOldCallers; ++k) called[k] = true;
    for (int d = 0; d < plan_.days; ++d) {
        const sys_days day = plan_.first + days{d};
        // A new caller joins every few days.
        const size_t joined = std::min(kPeople.size(), kOldCallers + static_cast<size_t>(d * 12 / plan_.days));
        // Counts just those who have joined, which keeps CallerOfDraw from reaching anyone later
        // in the table.
        totalWeight = 0;
        for (size_t k = 0; k < joined; ++k) totalWeight += kPeople[k].weight;
        const int count = 3 + below(16);
        std::vector<std::pair<int, int>> times;  // log-off minute, length
        for (int c = 0; c < count; ++c) times.push_back({5 + below(kMinutesPerDay - 10), 1 + below(75)});
        // Every fourth day someone calls across midnight.
        if (d % 4 == 1) times.push_back({5 + below(30), 40 + below(30)});
        // Pairs sort by log-off minute first, the order in which calls are appended to the log.
        std::sort(times.begin(), times.end());
        for (const auto& [minute, length] : times) {
            if (!OnTheClock(day, minute)) continue;
            // The draws in this order: who, the node, the activities.
            const size_t who = CallerOfDraw(below(totalWeight));
            const Person& person = kPeople[who];
            const auto node = static_cast<uint8_t>(person.baud == 0 ? 4 : 1 + below(3));
            // The log-on may be negative for a call across midnight: log-off at minute 10 after 45
            // minutes gives -35, logged as 23:25. The mask clears the new-user bit, which is set
            // below on a first call.
            CallLogRecord record = CallOfCaller(person, node, minute - length, minute, static_cast<uint8_t>(random_() & 0xFE));
            if (!called[who]) record.Activity |= kNewUser;
            called[who] = true;
            const std::time_t logoff = LocalMoment(day, minute);
            // The release here is provisional; Apply sets it when the call is written.
            calls_.push_back({day, record, HostRelease::V1_02, logoff, false});
            // Events refer to calls by index, since calls_ may move its elements as it grows.
            events_.push_back({logoff, Event::Call, calls_.size() - 1});
            // On the fourth day a caller drops the line twice in a minute.
            if (d == 3 && calls_.size() > 1 && times.front().first == minute) {
                calls_.push_back(calls_.back());
                events_.push_back({logoff, Event::Call, calls_.size() - 1});
            }
        }
        // The last day gets no midnight, so its log is still today's at the end.
        if (d + 1 < plan_.days) events_.push_back({LocalMoment(day + days{1}, 0), Event::Midnight, 0});
        if (plan_.cut == day) events_.push_back({LocalMoment(day, 20 * 60), Event::Cut, 0});
        if (!plan_.withoutRuns.contains(day)) {
            std::vector<int> runs;
            for (int r = 0; r < plan_.runsPerDay; ++r) runs.push_back(1 + below(kMinutesPerDay - 2));
            for (int minute : runs)
                if (OnTheClock(day, minute)) events_.push_back({LocalMoment(day, minute), Event::Run, 0});
        }
    }
    // In time order; at one moment the calls come first, then a run.
    std::stable_sort(events_.begin(), events_.end(), [](const Event& a, const Event& b) {
        // At equal times the order of the kinds decides, and the stable sort keeps the two
        // identical calls as planned.
        return a.at != b.at ? a.at < b.at : a.kind < b.kind;
    });
    const std::time_t start = LocalMoment(plan_.first, 0);
    // The log of the day before the month, which the host has turned over.
    std::ofstream(Yesterday(), std::ios::binary | std::ios::trunc).flush();
    SetTime(Yesterday(), start - 12 * 3600);
    StartLog(start);
    now_ = start;
    today_ = plan_.first;
}

void SimulatedMonth::StartLog(std::time_t at) {
    std::ofstream(Today(), std::ios::binary | std::ios::trunc).flush();
    // The stream above was a temporary and is closed by now, so no late write can change the time
    // set here.
    SetTime(Today(), at);
}

void SimulatedMonth::Apply(const Event& event) {
    switch (event.kind) {
    case Event::Call: {
        SimulatedCall& call = calls_[event.call];
        call.release = release_;
        const CallLogLayout& layout = CallLogRecord::Layout(release_);
        std::string bytes(layout.size, '\0');
        call.record.EncodeInto(std::span<uint8_t>(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()), layout);
        std::ofstream(Today(), std::ios::binary | std::ios::app).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // The log carries the log-off time of its last call, as if written at that moment.
        SetTime(Today(), event.at);
        todayLog_.push_back(event.call);
        break;
    }
    case Event::Midnight:
        fs::rename(Today(), Yesterday());
        yesterdayLog_ = std::move(todayLog_);
        // A moved-from vector has no guaranteed contents, so it is emptied explicitly.
        todayLog_.clear();
        // The release changes just as a new log starts, so one log never mixes record sizes. The
        // cut below relies on this when it computes the file's length.
        if (plan_.upgrade && DayOf(event.at) >= *plan_.upgrade) release_ = HostRelease::V1_48;
        StartLog(event.at);
        break;
    case Event::Cut: {
        // Half is rounded down: of 7 calls the first 3 stay, in the list and in the file alike.
        const size_t kept = todayLog_.size() / 2;
        todayLog_.resize(kept);
        fs::resize_file(Today(), kept * CallLogRecord::Layout(release_).size);
        SetTime(Today(), event.at);
        break;
    }
    case Event::Run:
        break;
    }
}

// Calls, midnights and cuts on the way are applied silently. False means the month is over, with
// the events after the last run applied too.
bool SimulatedMonth::NextRun() {
    while (next_ < events_.size()) {
        const Event& event = events_[next_++];
        Apply(event);
        now_ = event.at;
        today_ = DayOf(event.at);
        if (event.kind == Event::Run) return true;
    }
    return false;
}

void SimulatedMonth::Read() {
    // To be called while the files are as the run found them: a call cut away or turned out of
    // both logs before any Read stays unmarked.
    for (size_t k : todayLog_) calls_[k].read = true;
    for (size_t k : yesterdayLog_) calls_[k].read = true;
}

std::vector<SimulatedCall> SimulatedMonth::ReadCalls() const {
    std::vector<SimulatedCall> read;
    for (const SimulatedCall& call : calls_)
        if (call.read) read.push_back(call);
    return read;
}

}  // namespace vd
