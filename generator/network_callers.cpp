/*
 * Turns the messages of the JAM base into the rows and counts that the network bulletin shows.
 * ReadNetwork reads the base, has ReadLastCalls pick the calls out of its messages, takes the
 * totals, and then moves the first calls into the result. A base that cannot be read ends the
 * run's reading early with the failure set and no callers. NetworkSummary words the counts
 * afterwards.
 */
#include "generator/network_callers.h"

#include <chrono>
#include <set>

#include "generator/console.h"
#include "interbbs/ascii_text.h"
#include "interbbs/jam_base.h"
#include "interbbs/last_call_message.h"

namespace vd {

namespace {

constexpr std::string_view kNothingShown =
    "Nothing of the network is shown this time; the network bulletins are left as they were.";

// A time on a clock of unknown zone, given as if it were UTC.
LocalTime OnTheirClock(int64_t asIfUtc) {
    using namespace std::chrono;
    const sys_seconds t{seconds{asIfUtc}};
    // Rounds down, not toward zero, so the time of day is never negative: -1 gives 31 December
    // 1969, 23:59:59.
    const sys_days day = floor<days>(t);
    const year_month_day date{day};
    const hh_mm_ss<seconds> time{t - day};
    return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
            static_cast<int>(static_cast<unsigned>(date.day())), static_cast<int>(weekday{day}.c_encoding()),
            static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
            static_cast<int>(time.seconds().count()), 0};
}

// Changes ASCII letters alone; the bytes of other UTF-8 characters pass through, so names that
// differ in the case of an accented letter count as two boards.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string Counted(size_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace

NetworkReading ReadNetwork(FileSystem& fs, Console& console, const InterBbsSettings& settings, std::time_t now) {
    NetworkReading reading;
    console.InPlace("\xFE Reading the network's callers");
    JamReading base;
    try {
        base = ReadJamBase(fs, settings.area.value_or(""));
    } catch (const DosError& error) {
        reading.failure = NetworkFileFailure("read the network's callers from", error, kNothingShown);
    }
    if (!reading.failure && !base.problem.empty())
        reading.failure = NetworkBaseFailure(base.problem, kExitMessageBaseDamaged, kNothingShown);
    // Reached after a failure too, so the phase's text is gone from the row before either return.
    console.ClearRow();
    if (reading.failure) return reading;

    NetworkCalls calls = ReadLastCalls(base.messages, now);
    reading.damaged = base.skipped + calls.skipped;
    reading.future = calls.future;
    reading.repeated = calls.duplicates;
    reading.calls = calls.calls.size();
    std::set<std::string> boards;
    // Must come before the loop below, which moves the board names out of the calls.
    for (const NetworkCall& call : calls.calls) boards.insert(Lower(call.board));
    reading.boards = boards.size();
    for (NetworkCall& call : calls.calls) {
        if (reading.callers.size() == static_cast<size_t>(settings.show)) break;
        NetworkCaller& shown = reading.callers.emplace_back();
        shown.alias = std::move(call.alias);
        shown.board = std::move(call.board);
        shown.location = std::move(call.location);
        shown.system = std::move(call.system);
        shown.address = std::move(call.address);
        shown.zoneKnown = call.instantKnown;
        shown.when = call.instantKnown ? ToLocalTime(static_cast<std::time_t>(call.instant)) : OnTheirClock(call.senderClock);
    }
    return reading;
}

std::string NetworkSummary(const NetworkReading& r) {
    std::string line = "\xFE Network: " + Counted(r.calls, "call", "calls") + " of " + Counted(r.boards, "board", "boards");
    std::string left;
    // The first part present opens with "; " and later ones with ", ": 2 damaged and 1 repeated
    // give "; 2 damaged messages skipped, 1 message seen twice".
    auto add = [&](size_t n, const std::string& what) {
        if (n > 0) left += (left.empty() ? "; " : ", ") + what;
    };
    add(r.damaged, Counted(r.damaged, "damaged message", "damaged messages") + " skipped");
    add(r.future, Counted(r.future, "call", "calls") + " dated in the future dropped");
    add(r.repeated, Counted(r.repeated, "message", "messages") + " seen twice");
    return line + left;
}

}  // namespace vd
