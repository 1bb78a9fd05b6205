#include "generator/call_log.h"

#include <string>

namespace vd {

namespace {

// Records read at a time, in either direction.
constexpr size_t kChunkRecords = 512;

}  // namespace

CallLog::CallLog(HostFile file, const CallLogLayout& layout, CallDay day, TornRecordWait torn)
    : file_(std::move(file), layout.size),
      layout_(&layout),
      day_(day),
      torn_(torn),
      buffer_(layout.size * kChunkRecords),
      zero_(layout.size) {
    LookAgain();
}

void CallLog::LookAgain() {
    const int64_t size = static_cast<int64_t>(layout_->size);
    const int64_t bytes = torn_.WholeSize(file_.file(), layout_->size);
    if (bytes % size != 0) throw file_.CutShort(bytes / size);
    records_ = bytes / size;
}

bool CallLog::Shrank() { return file_.Bytes() < records_ * static_cast<int64_t>(layout_->size); }

bool CallLog::ReadRecords(int64_t begin, int64_t end) {
    const auto count = static_cast<size_t>(end - begin);
    return file_.Read(begin, count, buffer_.data()) == count * layout_->size;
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
