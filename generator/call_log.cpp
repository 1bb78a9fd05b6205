#include "generator/call_log.h"

#include <string>
#include <thread>

namespace vd {

namespace {

// Records read at a time, in either direction.
constexpr size_t kChunkRecords = 512;

}  // namespace

CallLog::CallLog(HostFile file, const CallLogLayout& layout, CallDay day, std::chrono::milliseconds tornWait)
    : file_(std::move(file)),
      layout_(&layout),
      day_(day),
      tornWait_(tornWait),
      buffer_(layout.size * kChunkRecords),
      zero_(layout.size) {
    LookAgain();
}

void CallLog::LookAgain() {
    const int64_t size = static_cast<int64_t>(layout_->size);
    int64_t bytes = file_.Size();
    // Part of a record is there: the BBS may be appending it this moment (a
    // write is not atomic for a reader), so give it a little time to
    // complete before calling the log torn; each record it completes
    // earns the next one the same time.
    auto deadline = std::chrono::steady_clock::now() + tornWait_;
    int64_t whole = bytes / size;
    while (bytes % size != 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            throw DosError(kReadPastEnd, FileOp::Read, file_.path().dosName, file_.path().host.string(),
                           "the file ends inside record " + std::to_string(bytes / size + 1) + " (records are " +
                               std::to_string(size) + " bytes)");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        bytes = file_.Size();
        if (bytes / size != whole) {
            whole = bytes / size;
            deadline = std::chrono::steady_clock::now() + tornWait_;
        }
    }
    records_ = bytes / size;
}

bool CallLog::Shrank() { return file_.Size() < records_ * static_cast<int64_t>(layout_->size); }

bool CallLog::HoleBetween(int64_t from, int64_t to) {
    const int64_t data = file_.NextData(from);
    return data < 0 || data >= to;
}

bool CallLog::ReadRecords(int64_t begin, int64_t end) {
    const size_t bytes = static_cast<size_t>(end - begin) * layout_->size;
    return file_.ReadAt(buffer_.data(), bytes, begin * static_cast<int64_t>(layout_->size)) == bytes;
}

namespace {

// Where a reading front to back may begin and still give the newest lines
// of a reading from the very start: found walking back from the end.
class StartFinder {
public:
    StartFinder(const ListedCalls& listed, size_t wanted) : listed_(listed), wanted_(static_cast<int64_t>(wanted)) {}

    // Takes the next run back; true once the start is found (log, record).
    bool Take(const CallRun& run, const CallLog& log, int which) {
        const CallLogRecord call = CallLogRecord::Decode(run.bytes, log.layout());
        if (!listed_.Lists(call)) return false;
        if (!listed_.RollsUp()) {
            // Each kept call is a line of its own.
            found_ += run.count;
            if (found_ < wanted_) return false;
            start_ = {which, run.first + (found_ - wanted_)};
            return true;
        }
        // A kept call whose previous kept call is another caller's begins a
        // line whatever came before it.
        const std::string key = NameKey(call.Name.text);
        if (haveNewer_ && key != newerKey_) {
            start_ = newer_;
            if (++found_ == wanted_) return true;
        }
        haveNewer_ = true;
        newerKey_ = key;
        newer_ = {which, run.first};
        return false;
    }

    struct Position {
        int log = 0;  // 0 yesterday, 1 today
        int64_t record = 0;
    };
    const Position& start() const { return start_; }

private:
    const ListedCalls& listed_;
    int64_t wanted_;
    int64_t found_ = 0;
    bool haveNewer_ = false;
    std::string newerKey_;
    Position newer_;
    Position start_;
};

}  // namespace

CallLog* ListNewestCalls(CallLog& yesterday, CallLog& today, ListedCalls& listed, size_t wanted) {
    CallLog* logs[] = {&yesterday, &today};
    wanted = std::min(wanted, ListedCalls::kCapacity);
    int startLog = 0;
    int64_t startRecord = 0;
    if (wanted == 0) {
        startLog = 1;
        startRecord = today.Records();
    } else if (!listed.Filters()) {
        // Every call is a line.
        const auto need = static_cast<int64_t>(wanted);
        if (today.Records() >= need) {
            startLog = 1;
            startRecord = today.Records() - need;
        } else {
            startRecord = std::max<int64_t>(0, yesterday.Records() - (need - today.Records()));
        }
    } else {
        StartFinder finder(listed, wanted);
        bool found = false;
        for (int which = 1; which >= 0 && !found; --which) {
            CallLog& log = *logs[which];
            const bool whole = log.Backward(log.Records(), [&](const CallRun& run) {
                found = finder.Take(run, log, which);
                return !found;
            });
            if (!whole) return &log;
        }
        if (found) {
            startLog = finder.start().log;
            startRecord = finder.start().record;
        }
    }
    for (int which = startLog; which < 2; ++which) {
        CallLog& log = *logs[which];
        const bool whole = log.Forward(which == startLog ? startRecord : 0, [&](const CallRun& run) {
            listed.Offer(run.bytes, log.layout(), log.day(), run.count);
            return true;
        });
        if (!whole) return &log;
    }
    // A cut that no read met (the hole beyond a new end reads as nothing).
    for (CallLog* log : logs)
        if (log->Shrank()) return log;
    return nullptr;
}

}  // namespace vd
