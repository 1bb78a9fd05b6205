#include "generator/call_filters.h"

#include <algorithm>

namespace vd {

namespace {

constexpr int kMinutesPerDay = 24 * 60;

// The PC character set's own lower-case letters that have an upper-case
// form in it, with that form.
constexpr std::pair<uint8_t, uint8_t> kCp437Upper[] = {
    {0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F},  // ü é ä å
    {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5},  // ç æ ö ñ
};

char UpperCp437(char c) {
    auto byte = static_cast<uint8_t>(c);
    if (byte >= 'a' && byte <= 'z') return static_cast<char>(byte - 'a' + 'A');
    for (auto [lower, upper] : kCp437Upper)
        if (byte == lower) return static_cast<char>(upper);
    return c;
}

}  // namespace

std::string NameKey(std::string_view name) {
    size_t begin = name.find_first_not_of(' ');
    if (begin == std::string_view::npos) return {};
    name = name.substr(begin, name.find_last_not_of(' ') - begin + 1);
    std::string key(name);
    std::transform(key.begin(), key.end(), key.begin(), UpperCp437);
    return key;
}

std::unordered_set<std::string> ExcludedUserNames(RecordReader& users) {
    std::unordered_set<std::string> names;
    for (;;) {
        // A user in a hole of the file has no flag set.
        if (const int64_t hole = users.HoleAhead(); hole > 0) {
            users.Skip(hole);
            continue;
        }
        if (users.AtEnd()) break;
        std::span<const uint8_t> user = users.ReadRecord();
        if (user[UserRecord::kFlagsAt] & UserRecord::kNoStatistics)
            names.insert(NameKey(ShortString<35>::Decode(user.subspan(UserRecord::kNameAt, 36)).text));
    }
    return names;
}

int MinuteOfDay(uint16_t hhmm) {
    std::string digits = std::to_string(hhmm);
    if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
    return ((digits[0] - '0') * 10 + (digits[1] - '0')) * 60 + (digits[2] - '0') * 10 + (digits[3] - '0');
}

bool ListedCalls::Hidden(const CallLogRecord& r) const {
    if (filters_.hideLocal && r.Baud == 0) return true;
    if (hidden_.empty() && !filters_.hideExcluded) return false;
    std::string name = NameKey(r.Name.text);
    if (hidden_.contains(name) || hidden_.contains(NameKey(r.Alias.text))) return true;
    return filters_.hideExcluded && excluded_.contains(name);
}

ListedCall ListedCalls::Listed(CallLogRecord record, CallDay day) {
    ListedCall call;
    // A record is written when the caller logs off (it holds the log-off
    // time and all activities), so the log it is in is the day of its
    // log-off; a log-on later in the day than the log-off was the day before.
    int logoff = MinuteOfDay(record.LogoffTime);
    int length = ((logoff - MinuteOfDay(record.LogonTime)) % kMinutesPerDay + kMinutesPerDay) % kMinutesPerDay;
    call.logoffMinute = (day == CallDay::Today ? kMinutesPerDay : 0) + logoff;
    call.logonMinute = call.logoffMinute - length;
    call.day = day;
    call.record = std::move(record);
    return call;
}

size_t ListedCalls::NextSlot() {
    if (count_ < kCapacity) {
        // Not full: the slots fill from the first in turn.
        const size_t slot = (first_ + count_++) % kCapacity;
        if (slot >= slots_.size()) {
            slots_.reserve(kCapacity);
            kept_.reserve(kCapacity);
            slots_.resize(slot + 1);
            kept_.resize(slot + 1);
        }
        return slot;
    }
    size_t slot = first_;
    first_ = (first_ + 1) % kCapacity;
    return slot;
}

void ListedCalls::Offer(CallLogRecord record, CallDay day) {
    if (Hidden(record)) return;

    ListedCall call = Listed(std::move(record), day);
    if (filters_.collapseMinutes && count_ > 0) {
        ListedCall& previous = Newest();
        // Called again within the time after the last log-off, or already
        // while that call was still on (a second node).
        if (call.logonMinute >= previous.logonMinute &&
            call.logonMinute <= previous.logoffMinute + *filters_.collapseMinutes &&
            NameKey(call.record.Name.text) == NameKey(previous.record.Name.text)) {
            call.record.LogonTime = previous.record.LogonTime;
            if (previous.logoffMinute > call.logoffMinute) call.record.LogoffTime = previous.record.LogoffTime;
            call.record.Activity = static_cast<uint8_t>(call.record.Activity | previous.record.Activity);
            previous.logoffMinute = std::max(previous.logoffMinute, call.logoffMinute);
            previous.record = std::move(call.record);
            ++previous.calls;
            return;
        }
    }

    size_t slot = NextSlot();
    slots_[slot] = std::move(call);
    kept_[slot].layout = nullptr;
}

void ListedCalls::Offer(std::span<const uint8_t> bytes, const CallLogLayout& layout, CallDay day) {
    // A filter needs the fields of every record.
    if (filters_.Any()) {
        Offer(CallLogRecord::Decode(bytes, layout), day);
        return;
    }
    size_t slot = NextSlot();
    KeptBytes& kept = kept_[slot];
    std::copy_n(bytes.begin(), layout.size, kept.bytes.begin());
    kept.layout = &layout;
    slots_[slot].day = day;
    slots_[slot].calls = 1;
}

void ListedCalls::Offer(std::span<const uint8_t> bytes, const CallLogLayout& layout, CallDay day, int64_t count) {
    if (count <= 0) return;
    // Beyond the capacity, further lines only push out their equals.
    const auto lines = static_cast<int64_t>(std::min<int64_t>(count, static_cast<int64_t>(kCapacity)));
    if (!filters_.collapseMinutes) {
        for (int64_t k = 0; k < lines; ++k) Offer(bytes, layout, day);
        return;
    }
    CallLogRecord record = CallLogRecord::Decode(bytes, layout);
    if (Hidden(record)) return;
    Offer(std::move(record), day);
    // Each copy after the first joins the line the first one made or
    // joined: the same caller, logged on within that line's time, and
    // changing none of its times or activities.
    Newest().calls += count - 1;
}

void ListedCalls::Forget() {
    for (KeptBytes& kept : kept_) kept.layout = nullptr;
    first_ = count_ = 0;
}

void ListedCalls::Settle() {
    for (size_t slot = 0; slot < kept_.size(); ++slot) {
        KeptBytes& kept = kept_[slot];
        if (!kept.layout) continue;
        slots_[slot] = Listed(CallLogRecord::Decode(std::span<const uint8_t>(kept.bytes).first(kept.layout->size), *kept.layout),
                              slots_[slot].day);
        kept.layout = nullptr;
    }
}

}  // namespace vd
