/*
 * Builds a run from a BBS description and a command line, doing in memory what otherwise takes
 * files on disk. MakeRun parses the options first, since they decide the filters and quick mode,
 * then decodes the configuration, offers the calls of both logs and adds the user totals. Calls
 * and AddUsers read the raw file bytes through BytesOf, which copies nothing.
 */
#include "tests/generator/board_in_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "common/bbs_records.h"
#include "common/command_line.h"
#include "common/host_release.h"
#include "common/le_bytes.h"
#include "tools/bbsdata/bbs_description.h"

namespace vd::test {

namespace {

// The span points into the string, which must outlive it.
std::span<const uint8_t> BytesOf(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The records of a log, in the release its size says (1.02 where either fits).
std::vector<CallLogRecord> Calls(const std::string& log) {
    const CallLogLayout& layout = CallLogRecord::Layout(ClassifyCallLogSize(static_cast<int64_t>(log.size())) == LogSize::Only148
                                                            ? HostRelease::V1_48
                                                            : HostRelease::V1_02);
    std::vector<CallLogRecord> calls;
    // A partial record at the end of the log is left out.
    for (size_t at = 0; at + layout.size <= log.size(); at += layout.size)
        calls.push_back(CallLogRecord::Decode(BytesOf(log).subspan(at, layout.size), layout));
    return calls;
}

// What the user base adds up to, summed here on its own: every user
// without the "no statistics" flag, in 32 bits that wrap.
void AddUsers(const BbsFiles& files, CallStats& stats) {
    stats.TotalCalls = GetI32(BytesOf(files.at("SYSINFO.BBS")), SysInfoRecord::kTotalCallsAt);
    const std::string& users = files.at("USERS.BBS");
    const std::string& ext = files.at("USERSEXT.BBS");
    const size_t count = users.size() / UserRecord::kSize;
    // Without users there is no record size to work out below, and the division would be by zero;
    // the total of calls is already set.
    if (count == 0) return;
    // The record size follows from the number of users, so either release's layout fits: 960 bytes
    // for 3 users make 320 each.
    const size_t extSize = ext.size() / count;
    // Unsigned, because signed overflow is undefined in C++; a negative KB count still adds up
    // right, as -1 becomes 0xFFFFFFFF and lowers the sum by one.
    uint32_t sums[5] = {};
    for (size_t u = 0; u < count; ++u) {
        if (static_cast<uint8_t>(users[u * UserRecord::kSize + UserRecord::kFlagsAt]) & UserRecord::kNoStatistics) continue;
        std::span<const uint8_t> e = BytesOf(ext).subspan(u * extSize, extSize);
        sums[0] += GetU16(e, UserExtRecord::kMessagesAt);
        sums[1] += GetU16(e, UserExtRecord::kUploadsAt);
        sums[2] += GetU16(e, UserExtRecord::kDownloadsAt);
        sums[3] += static_cast<uint32_t>(GetI32(e, UserExtRecord::kUploadKbAt));
        sums[4] += static_cast<uint32_t>(GetI32(e, UserExtRecord::kDownloadKbAt));
    }
    stats.MessagesPosted = static_cast<int32_t>(sums[0]);
    stats.Uploads = static_cast<int32_t>(sums[1]);
    stats.Downloads = static_cast<int32_t>(sums[2]);
    stats.UploadsKB = static_cast<int32_t>(sums[3]);
    stats.DownloadsKB = static_cast<int32_t>(sums[4]);
}

}  // namespace

InMemoryRun MakeRun(const std::string& description, const std::vector<std::string>& args) {
    InMemoryRun run;
    std::ostringstream out, err;
    ParsedCommandLine parsed = ParseCommandLine(args, VardoUsage(), VardoLongOptions(run.options), out, err);
    // A failed expectation marks the test as failed but does not stop here, so the run is still
    // built.
    EXPECT_EQ(parsed.action, CommandLineAction::Run) << err.str();
    run.switches = ReadVardoSwitches(parsed.rest);

    const BbsFiles files = ParseDescription(description, "description");
    ConfigRecord::Bytes record{};
    // VARDO.CFG must hold at least a full record, as the copy does not check its length.
    std::copy_n(files.at("VARDO.CFG").begin(), record.size(), record.begin());
    run.config = ConfigRecord::Decode(record);

    Board& board = run.board;
    board.calls = ListedCalls(run.options.filters, {});
    // Yesterday goes first to keep the calls in reading order, and Settle follows once both logs
    // are offered.
    for (auto [log, day] : {std::pair{"YESTER.BBS", CallDay::Yesterday}, std::pair{"TODAY.BBS", CallDay::Today}}) {
        const std::vector<CallLogRecord> calls = Calls(files.at(log));
        // The day's count below is the size of the whole log, whatever the filters do with the
        // offered calls.
        for (const CallLogRecord& call : calls) board.calls.Offer(call, day);
        (day == CallDay::Today ? board.stats.TodayCalls : board.stats.YesterdayCalls) = static_cast<int16_t>(calls.size());
    }
    board.calls.Settle();
    // In quick mode the user totals and the total of calls keep their initial values, while the
    // counts per day are still set.
    if (!run.switches.quickMode) AddUsers(files, board.stats);
    board.times = {kYesterdayChanged, kTodayChanged, kTodayChanged};
    run.now = kMadeOnTheDay;
    return run;
}

}  // namespace vd::test
