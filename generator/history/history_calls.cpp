/*
 * Turns decoded log records into calls that can be counted, dated and told apart. CallIdentity
 * packs a record's fields into a byte string; CallsToStore counts repeats by it, and
 * CallFingerprint hashes it together with the day. TimesOf works back from the log-off to find
 * when a call began.
 */
#include "generator/history/history_calls.h"

#include <bit>
#include <charconv>
#include <cstdio>

#include "generator/call_filters.h"

namespace vd {

CallDate DateOf(const LocalTime& t) {
    using namespace std::chrono;
    return sys_days{year{t.year} / static_cast<unsigned>(t.month) / static_cast<unsigned>(t.day)};
}

std::string DateText(CallDate day) {
    const std::chrono::year_month_day date{day};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()));
    return text;
}

std::optional<CallDate> ParseDateText(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    // from_chars stops at the first character that is no digit, so the end is checked too: "0x"
    // would otherwise pass as 0.
    auto number = [&](size_t at, size_t length) -> std::optional<int> {
        int value = 0;
        auto [end, ec] = std::from_chars(text.data() + at, text.data() + at + length, value);
        if (ec != std::errc() || end != text.data() + at + length) return std::nullopt;
        return value;
    };
    auto y = number(0, 4), m = number(5, 2), d = number(8, 2);
    if (!y || !m || !d) return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year{*y}, std::chrono::month{static_cast<unsigned>(*m)},
                                           std::chrono::day{static_cast<unsigned>(*d)}};
    // The parts may be numbers and still name no day, as 2023-02-29 does.
    if (!date.ok()) return std::nullopt;
    return std::chrono::sys_days{date};
}

bool IsCall(const CallLogRecord& record) { return !NameKey(record.Name.text).empty(); }

std::string CallIdentity(const CallLogRecord& r) {
    std::string identity;
    identity.reserve(110);
    // The length goes before the text, so that "AB" then "C" and "A" then "BC" give different
    // identities.
    auto text = [&](const std::string& s) {
        identity += static_cast<char>(s.size());
        identity += s;
    };
    auto number = [&](uint32_t value, int bytes) {
        for (int k = 0; k < bytes; ++k) identity += static_cast<char>((value >> (8 * k)) & 0xFF);
    };
    number(r.Node, 1);
    text(r.Name.text);
    text(r.Alias.text);
    text(r.Location.text);
    number(static_cast<uint32_t>(r.Baud), 4);
    number(r.LogonTime, 2);
    number(r.LogoffTime, 2);
    number(r.Activity, 1);
    return identity;
}

// Changing the date text or the order or width of the identity's fields changes the result, and
// fingerprints kept from earlier runs would no longer match.
int64_t CallFingerprint(CallDate day, const CallLogRecord& record) {
    // FNV-1a, 64 bits: stable across builds and machines.
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (char c : DateText(day) + CallIdentity(record)) {
        // Where char is signed, a byte above 127 would otherwise spread ones over the upper bits
        // and change the hash.
        hash ^= static_cast<uint8_t>(c);
        hash *= 0x100000001b3ULL;
    }
    return std::bit_cast<int64_t>(hash);
}

std::vector<size_t> CallsToStore(const HistoryLog& log, const CallCopies& held) {
    // The first copies of a record in the log are those held already.
    std::vector<size_t> chosen;
    CallCopies seen;
    for (size_t k = 0; k < log.calls.size(); ++k) {
        if (!IsCall(log.calls[k])) continue;
        const std::string identity = CallIdentity(log.calls[k]);
        auto found = held.find(identity);
        const int64_t already = found == held.end() ? 0 : found->second;
        // With 2 copies held and 3 in the log, the count passes 2 only at the third, so only its
        // position is chosen.
        if (++seen[identity] > already) chosen.push_back(k);
    }
    return chosen;
}

ZoneRule HostZone() { return OnLocalClock; }

CallTimes TimesOf(const CallLogRecord& record, CallDate day, const ZoneRule& zone) {
    // The call's length as the bulletins take it: a log-on later in the day
    // than the log-off was the day before.
    constexpr int kMinutesPerDay = 24 * 60;
    const int logoff = MinuteOfDay(record.LogoffTime);
    // On at 23:50 (1430) and off at 00:10 (10) gives -1420, and adding a day makes 20 minutes. The
    // log-on is then minute -10 of the log's day, which the zone rule has to accept.
    const int length = ((logoff - MinuteOfDay(record.LogonTime)) % kMinutesPerDay + kMinutesPerDay) % kMinutesPerDay;
    return {zone(day, logoff - length), zone(day, logoff)};
}

}  // namespace vd
