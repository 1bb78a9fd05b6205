#pragma once

// Which calls the bulletins list. The filters only choose and roll up
// lines; the day counts and totals always count every call read.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "common/bbs_records.h"
#include "common/record_file.h"

namespace vd {

struct CallFilters {
    std::vector<std::string> hiddenNames;  // CP437, as given; compared by NameKey
    bool hideLocal = false;
    bool hideExcluded = false;
    std::optional<int> collapseMinutes;

    bool Any() const { return !hiddenNames.empty() || hideLocal || hideExcluded || collapseMinutes.has_value(); }
};

// A name as the filters compare it: surrounding blanks dropped, letters in
// upper case (the PC's accented letters included), so "  ann lindqvist"
// and "ANN LINDQVIST" are the same caller.
std::string NameKey(std::string_view cp437Name);

// The NameKeys of the users whose USERS.BBS record carries the "exclude
// user" flag, read from the open file front to back.
std::unordered_set<std::string> ExcludedUserNames(RecordReader& users);

enum class CallDay { Yesterday, Today };

// One listed line: a call, or several calls of one caller rolled up into
// one record (first log-on, last log-off, node and baud of the last call,
// every activity).
struct ListedCall {
    CallLogRecord record;
    CallDay day = CallDay::Today;  // the log of the (first) call
    int64_t calls = 1;
    // Minutes since the start of yesterday, for rolling up across midnight
    // (a call that began the evening before yesterday is below 0).
    int logonMinute = 0;
    int logoffMinute = 0;
};

// Minutes since midnight of a HHMM time as the caller line shows it: only
// its first four digits count, and 13:75 is 13 × 60 + 75.
int MinuteOfDay(uint16_t hhmm);

// The listed calls in reading order, at most 200: when there are more, the
// oldest give way, so the list always ends with the newest call. Calls are
// filtered and rolled up as they are offered, so a log of any length needs
// no more than the 200 lines.
class ListedCalls {
public:
    static constexpr size_t kCapacity = 200;

    ListedCalls() = default;
    ListedCalls(CallFilters filters, std::unordered_set<std::string> excludedNames)
        : filters_(std::move(filters)), excluded_(std::move(excludedNames)) {
        for (const std::string& name : filters_.hiddenNames) hidden_.insert(NameKey(name));
    }

    void Offer(CallLogRecord record, CallDay day);
    // A record as read from a log. Without filters only its bytes are kept
    // until it is certain to be listed, so a log of thousands of calls
    // decodes no more than the 200 shown; Settle() decodes them.
    void Offer(std::span<const uint8_t> bytes, const CallLogLayout& layout, CallDay day);
    // The same call count times in a row (a stretch of a log that was
    // never written reads as one call of zero bytes after another): the
    // lines of offering it count times, at once.
    void Offer(std::span<const uint8_t> bytes, const CallLogLayout& layout, CallDay day, int64_t count);
    // Decodes what is kept as bytes; after the last Offer, before At.
    void Settle();
    // Drops every call offered, keeping the filters: as new.
    void Forget();

    // Whether the filters keep the call, and whether they choose or roll
    // up lines at all.
    bool Lists(const CallLogRecord& record) const { return !Hidden(record); }
    bool Filters() const { return filters_.Any(); }
    bool RollsUp() const { return filters_.collapseMinutes.has_value(); }

    size_t Count() const { return count_; }
    // Line k, 1 = the oldest kept, Count() = the newest.
    const ListedCall& At(size_t k) const { return slots_[(first_ + k - 1) % kCapacity]; }

private:
    bool Hidden(const CallLogRecord& record) const;
    ListedCall& Newest() { return slots_[(first_ + count_ - 1) % kCapacity]; }
    // The slot of a new line: the next free one, or the oldest's.
    size_t NextSlot();
    static ListedCall Listed(CallLogRecord record, CallDay day);

    // The bytes of a record not yet decoded, by slot.
    struct KeptBytes {
        std::array<uint8_t, CallLogRecord::kLayout148.size> bytes{};
        const CallLogLayout* layout = nullptr;  // null: the slot holds a decoded record
    };

    CallFilters filters_;
    std::unordered_set<std::string> hidden_;
    std::unordered_set<std::string> excluded_;
    // Grown as calls come, up to kCapacity, so a log of a few calls (and
    // each move of the list) touches no more memory than they need.
    std::vector<ListedCall> slots_;
    std::vector<KeptBytes> kept_;
    size_t first_ = 0;
    size_t count_ = 0;
};

}  // namespace vd
