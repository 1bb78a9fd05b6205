#pragma once

// The call logs as a run reads them: each log's size is looked at once, the
// day's count of calls comes from that size, and only the calls that the
// bulletins can show are read, from the end of the logs back. So a log of a
// million calls, or a sparse one of terabytes, costs a run what a small one
// does.
//
// Reading from the end gives the lines that reading every record from the
// start gives: the calls are offered to ListedCalls front to back all the
// same, starting at a call where the lines of a reading from the start are
// known to begin anew: the first of the newest calls wanted when nothing is
// filtered; the first of the newest calls that the filters keep; and, when
// calls are rolled up, the first call of a caller whose previous kept call
// is another caller's (a roll-up never joins two callers). A stretch that
// the file system keeps as a hole (never written, read as zero bytes) is
// one run of equal calls, taken at once, never read.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

#include "common/bbs_records.h"
#include "common/read_buffer.h"
#include "common/record_file.h"
#include "generator/call_filters.h"
#include "platform/host_file.h"

namespace vd {

// One call, or a run of equal calls (a hole), as a log gives them.
struct CallRun {
    std::span<const uint8_t> bytes;  // the record
    int64_t first = 0;               // the number of its (first) record in the log, from 0
    int64_t count = 1;
};

class CallLog {
public:
    // Looks at the log's size: a last record caught half-written is waited
    // for as TornRecordWait says, and one that stays short fails with
    // kReadPastEnd.
    CallLog(HostFile file, const CallLogLayout& layout, CallDay day, TornRecordWait torn = TornRecordWait());

    // Whole records at the look: the day's calls.
    int64_t Records() const { return records_; }
    const CallLogLayout& layout() const { return *layout_; }
    CallDay day() const { return day_; }
    const DosPath& path() const { return file_.path(); }
    const HostFile& file() const { return file_.file(); }

    // The records before end, newest first, to visit until it returns
    // false; the same forward from begin to the end. False when the file
    // turned out shorter than at the look (cut while read).
    template <typename Visit>
    bool Backward(int64_t end, Visit&& visit);
    template <typename Visit>
    bool Forward(int64_t begin, Visit&& visit);

    // Whether the file is shorter now than at the look.
    bool Shrank();
    int64_t Bytes() { return file_.Bytes(); }  // now
    // Looks at the size again (after it shrank).
    void LookAgain();
    void Close() { file_.Close(); }

private:
    // Whether records [from, to) hold no data, only a hole.
    bool HoleBetween(int64_t from, int64_t to) { return file_.NextData(from, to) >= to; }
    // Reads records [begin, end) into the buffer; false when the file ended first.
    bool ReadRecords(int64_t begin, int64_t end);
    std::span<const uint8_t> Record(int64_t begin, int64_t k) const {
        return buffer_.bytes().subspan(static_cast<size_t>(k - begin) * layout_->size, layout_->size);
    }

    RecordFile file_;
    const CallLogLayout* layout_;
    CallDay day_;
    TornRecordWait torn_;
    int64_t records_ = 0;
    ReadBuffer buffer_;
    std::vector<uint8_t> zero_;
};

// Offers listed the calls of yesterday's and then today's log from which
// its newest `wanted` lines (at most ListedCalls::kCapacity) come, as
// reading every call from the start would give them. Returns the log that
// turned out to have been cut while it was read, or null: after a cut the
// caller looks at the logs again and starts anew with an empty list.
CallLog* ListNewestCalls(CallLog& yesterday, CallLog& today, ListedCalls& listed, size_t wanted);

template <typename Visit>
bool CallLog::Backward(int64_t end, Visit&& visit) {
    const int64_t size = static_cast<int64_t>(layout_->size);
    const int64_t chunk = static_cast<int64_t>(buffer_.size()) / size;
    while (end > 0) {
        const int64_t begin = std::max<int64_t>(0, end - chunk);
        if (HoleBetween(begin, end)) {
            // How far back the hole goes: the first record from which on
            // nothing up to end holds data.
            int64_t low = 0, high = begin;
            while (low < high) {
                const int64_t mid = low + (high - low) / 2;
                if (HoleBetween(mid, end)) high = mid;
                else low = mid + 1;
            }
            if (!visit(CallRun{zero_, low, end - low})) return true;
            end = low;
            continue;
        }
        if (!ReadRecords(begin, end)) return false;
        for (int64_t k = end - 1; k >= begin; --k)
            if (!visit(CallRun{Record(begin, k), k, 1})) return true;
        end = begin;
    }
    return true;
}

template <typename Visit>
bool CallLog::Forward(int64_t begin, Visit&& visit) {
    const int64_t size = static_cast<int64_t>(layout_->size);
    const int64_t chunk = static_cast<int64_t>(buffer_.size()) / size;
    while (begin < records_) {
        // The records that lie wholly before the next data are a hole.
        const int64_t holeEnd = file_.NextData(begin, records_);
        if (holeEnd > begin) {
            if (!visit(CallRun{zero_, begin, holeEnd - begin})) return true;
            begin = holeEnd;
            continue;
        }
        const int64_t end = std::min(records_, begin + chunk);
        if (!ReadRecords(begin, end)) return false;
        for (int64_t k = begin; k < end; ++k)
            if (!visit(CallRun{Record(begin, k), k, 1})) return true;
        begin = end;
    }
    return true;
}

}  // namespace vd
