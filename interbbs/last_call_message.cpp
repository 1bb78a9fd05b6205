/*
 * Turns one call into an echomail message, and a list of such messages back into calls sorted
 * newest first. Composing strips control bytes from each field before Rot47 hides it, and puts
 * zone and charset into kludge subfields. Reading picks messages by subject, takes zone and
 * charset from those subfields, cuts the text into lines and tries the first form before the
 * second. What was read is then checked for repeated MSGIDs and for dates in the future. The lines
 * are views into the message's text, so they hold only as long as that message does.
 */
#include "interbbs/last_call_message.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <optional>
#include <set>

#include "common/pc_text.h"
#include "interbbs/ascii_text.h"
#include "interbbs/foreign_text.h"
#include "platform/cp437.h"

namespace vd {

namespace {

constexpr std::string_view kBegin = ">>> BEGIN";
constexpr std::string_view kEnd = ">>> END";
constexpr std::string_view kSecondBegin = "BEGIN";
constexpr std::string_view kSecondEnd = "END";
// The lines between the two markers. Writer and reader share it: it sizes the composer's array and
// tells ReadFirstForm where the end marker must stand.
constexpr size_t kFirstFormLines = 7;
constexpr size_t kOriginLineWidth = 79;  // FTS: the origin line fits 79 columns
// Clocks of boards disagree a little; a call a few minutes ahead is not
// from the future.
constexpr int64_t kClockSlack = 5 * 60;
// Without a zone, a date is the sender's clock: it is in the future only
// when it is ahead of every zone's.
constexpr int64_t kWidestZone = 14 * 3600;

// A field of a line of our own: no byte that could end or break a line.
std::string LineField(std::string_view cp437) {
    std::string out;
    // The cast matters where char is signed: CP437 letters from 0x80 up would count as negative
    // and be dropped as controls.
    for (char c : cp437)
        if (static_cast<unsigned char>(c) >= 0x20 && c != '\x7F') out += c;
    return out;
}

// The board's name may hold any character: the nearest PC ones, as in the
// bulletins' title.
std::string FromSettings(std::string_view utf8) { return LineField(NearestPcText(utf8).cp437); }

// Reads the fields as if they were UTC and applies no zone: 1 January 1980, 00:00 gives 3652 days
// * 86400 = 315532800.
int64_t SecondsSince1970(const LocalDateTime& t) {
    using namespace std::chrono;
    const sys_days day = year{t.year} / month{static_cast<unsigned>(t.month)} / static_cast<unsigned>(t.day);
    return day.time_since_epoch().count() * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

std::string TwoDigits(int n) {
    char text[8];
    // The remainder cuts a four-digit year to its last two digits: 1995 gives "95".
    std::snprintf(text, sizeof text, "%02d", n % 100);
    return text;
}

std::string ZoneText(int offsetMinutes) {
    // The sign comes off before the division, so that it is written once: -330 gives 5 and 30,
    // then "-0530". East of UTC gets no plus sign.
    const int magnitude = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    return (offsetMinutes < 0 ? "-" : "") + TwoDigits(magnitude / 60) + TwoDigits(magnitude % 60);
}



// The lines of a text, at CR, LF or CR LF, without the kludge lines some
// bases keep in the text.
std::vector<std::string_view> TextLines(std::string_view text) {
    std::vector<std::string_view> lines;
    auto keep = [&](std::string_view line) {
        // Empty lines are kept, since ReadFirstForm finds its fields by counting lines and an
        // empty field must hold its place.
        if (line.empty() || line.front() != '\x01') lines.push_back(line);
    };
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos) {
            keep(text.substr(at));
            break;
        }
        keep(text.substr(at, end - at));
        at = end + 1;
        // CR LF is one break, not two: "a\r\n\r\nb" gives "a", an empty line and "b".
        if (text[end] == '\r' && at < text.size() && text[at] == '\n') ++at;
    }
    return lines;
}

// "0100", "-0500" (TZUTC), as minutes east of UTC.
std::optional<int> ParseZone(std::string_view text) {
    std::string zone = Trimmed(text);
    bool west = false;
    if (!zone.empty() && (zone.front() == '-' || zone.front() == '+')) {
        west = zone.front() == '-';
        zone.erase(0, 1);
    }
    // Exactly four digits must be left, which makes the fixed indexes below valid: "-0530" gives
    // -(5 * 60 + 30) = -330.
    if (zone.size() != 4 || !std::all_of(zone.begin(), zone.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const int hours = (zone[0] - '0') * 10 + (zone[1] - '0'), minutes = (zone[2] - '0') * 10 + (zone[3] - '0');
    if (hours > 14 || minutes > 59) return std::nullopt;
    return (west ? -1 : 1) * (hours * 60 + minutes);
}

// The zone a message names: its TZUTC kludge, or JAM's own subfield.
std::optional<int> MessageZone(const JamMessage& message) {
    // The first zone field decides. If its value cannot be parsed the answer is no zone, later
    // fields are not tried, and the call is placed by the sender's clock.
    for (const JamSubfield& field : message.subfields) {
        if (field.id == jam::kFieldTimeZone) return ParseZone(field.data);
        if (field.id == jam::kFieldFtsKludge && field.data.size() > 6 && SameLetters(field.data.substr(0, 6), "TZUTC:"))
            return ParseZone(std::string_view(field.data).substr(6));
    }
    return std::nullopt;
}

MessageCharset MessageCharsetOf(const JamMessage& message) {
    // Five letters are compared, so "CHARS" also matches a longer tag such as "CHARSET:"; the
    // value starts after the colon. Without such a kludge the text counts as CP437.
    for (const JamSubfield& field : message.subfields)
        if (field.id == jam::kFieldFtsKludge && field.data.size() > 5 &&
            (SameLetters(field.data.substr(0, 5), "CHRS:") || SameLetters(field.data.substr(0, 5), "CHARS")))
            return CharsetOfKludge(Trimmed(std::string_view(field.data).substr(field.data.find(':') + 1)));
    return MessageCharset::Cp437;
}

// The rotation is undone first, because the charset describes the bytes as they were before it.
std::string Clean(std::string_view rotated, MessageCharset charset) { return CleanForeignText(Rot47(rotated), charset); }

// The calls of the first form, or false when the text is not one.
bool ReadFirstForm(const std::vector<std::string_view>& lines, MessageCharset charset, NetworkCall& call) {
    auto begin = std::find_if(lines.begin(), lines.end(), [](std::string_view l) { return Trimmed(l) == kBegin; });
    // Both markers and the seven lines make nine; with fewer, the indexes below would run past the
    // end.
    if (begin == lines.end() || lines.end() - begin < static_cast<std::ptrdiff_t>(kFirstFormLines + 2)) return false;
    if (Trimmed(begin[kFirstFormLines + 1]) != kEnd) return false;
    call.alias = Clean(begin[1], charset);
    call.board = Clean(begin[2], charset);
    call.location = Clean(begin[5], charset);
    call.system = Clean(begin[6], charset);
    call.address = Clean(begin[7], charset);
    return !call.alias.empty();
}

// Empty fields are kept so that positions still match the column names: "a||b" gives three fields,
// and an empty line gives one.
std::vector<std::string> SplitFields(std::string_view line) {
    std::vector<std::string> fields;
    size_t at = 0;
    for (;;) {
        const size_t bar = line.find('|', at);
        fields.emplace_back(line.substr(at, bar == std::string_view::npos ? std::string_view::npos : bar - at));
        if (bar == std::string_view::npos) return fields;
        at = bar + 1;
    }
}

// The calls of the second form (each checked on its own), or false when
// the text is not one.
bool ReadSecondForm(const std::vector<std::string_view>& lines, MessageCharset charset, const NetworkCall& message,
                    std::vector<NetworkCall>& calls, size_t& skipped) {
    auto begin = std::find_if(lines.begin(), lines.end(), [](std::string_view l) { return Trimmed(l) == kSecondBegin; });
    if (begin == lines.end() || begin + 1 == lines.end()) return false;
    // Columns are found by name, not by place, so a sender may order them differently or add
    // others, which are ignored.
    const std::vector<std::string> names = SplitFields(Rot47(Trimmed(begin[1])));
    auto column = [&](std::string_view name) -> std::optional<size_t> {
        for (size_t k = 0; k < names.size(); ++k)
            if (SameLetters(Trimmed(names[k]), name)) return k;
        return std::nullopt;
    };
    const auto epoch = column("epoch"), alias = column("alias"), bbs = column("bbs");
    // These three columns are required; the ones looked up next may be absent and then read as
    // empty.
    if (!epoch || !alias || !bbs) return false;
    const auto city = column("city"), country = column("country"), url = column("url"), system = column("system");
    bool ended = false;
    for (auto line = begin + 2; line != lines.end(); ++line) {
        if (Trimmed(*line) == kSecondEnd) {
            ended = true;
            break;
        }
        if (Trimmed(*line).empty()) continue;
        // Splitting must follow the rotation, since the bar itself is rotated and travels as "M".
        const std::vector<std::string> fields = SplitFields(Rot47(*line));
        auto field = [&](const std::optional<size_t>& k) {
            // A line with fewer fields than the heading gives empty text here instead of an index
            // out of range.
            return k && *k < fields.size() ? CleanForeignText(fields[*k], charset) : std::string();
        };
        // Starts from the message's own number, MSGID and clock; the record's epoch then replaces
        // any instant taken from the header.
        NetworkCall call = message;
        const std::string when = Trimmed(*epoch < fields.size() ? fields[*epoch] : "");
        int64_t seconds = 0;
        auto [end, ec] = std::from_chars(when.data(), when.data() + when.size(), seconds);
        call.alias = field(alias);
        call.board = field(bbs);
        // The number must fill the whole field: "1700000000x" stops before the "x" and the record
        // is skipped. One bad record does not spoil the others.
        if (when.empty() || ec != std::errc() || end != when.data() + when.size() || seconds <= 0 || call.alias.empty()) {
            ++skipped;
            continue;
        }
        call.instantKnown = true;
        call.instant = seconds;
        const std::string place = field(city), land = field(country);
        call.location = place.empty() ? land : land.empty() ? place : place + ", " + land;
        call.address = field(url);
        call.system = field(system);
        calls.push_back(std::move(call));
    }
    // A text cut off before its end marker is refused as a whole: the caller then drops the calls
    // gathered so far.
    return ended;
}

}  // namespace

std::string Rot47(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        const auto byte = static_cast<unsigned char>(c);
        // The range holds 94 characters, twice 47, so a second pass leads back: "A" (65) becomes
        // 33 + 79 = 112, "p", and "p" becomes 33 + 126 % 94 = 65. Spaces and bytes above 126 stay.
        if (byte >= 33 && byte <= 126) c = static_cast<char>(33 + (byte - 33 + 47) % 94);
    }
    return out;
}

uint32_t MsgIdSerialFor(std::string_view callKey) {
    // The complement is part of the serial: without it a call posted again would get another MSGID
    // than before.
    return ~jam::Crc32(callKey);
}

JamMessage ComposeLastCallMessage(const LastCallPost& call, const PostingBoard& board, uint32_t msgIdSerial) {
    const LocalDateTime& t = call.when;
    // Hour 0 becomes 12 (am), 12 stays 12 (pm), and 19 becomes 7 (pm).
    const int hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
    // The order is the format: ReadFirstForm takes fields by position. Alias and location are
    // CP437 already; the settings are UTF-8 and are converted first.
    const std::string lines[kFirstFormLines] = {
        LineField(call.alias),
        FromSettings(board.name),
        TwoDigits(t.month) + "/" + TwoDigits(t.day) + "/" + TwoDigits(t.year),
        TwoDigits(hour12) + ":" + TwoDigits(t.minute) + (t.hour < 12 ? "am" : "pm"),
        LineField(call.location),
        FromSettings(board.system),
        FromSettings(board.address),
    };
    JamMessage message;
    message.text = std::string(kBegin) + "\r";
    for (const std::string& line : lines) message.text += Rot47(line) + "\r";
    message.text += std::string(kEnd) + "\r";
    const std::string program = FromSettings(board.program);
    message.text += "--- " + program + "\r";
    const std::string address = board.ftn.ToString();
    std::string origin = FromSettings(board.origin);
    // The 3 stands for " (" and ")" around the address: one of 10 characters leaves 79 - 11 - 13 =
    // 55 bytes for the text.
    const size_t room = kOriginLineWidth - std::string_view(" * Origin: ").size() - (address.size() + 3);
    if (origin.size() > room) origin.resize(room);
    message.text += " * Origin: " + origin + " (" + address + ")\r";

    char serial[16];
    std::snprintf(serial, sizeof serial, "%08x", static_cast<unsigned>(msgIdSerial));
    message.subfields = {
        {jam::kFieldSenderName, std::string(kLastCallFrom)},
        {jam::kFieldReceiverName, std::string(kLastCallTo)},
        {jam::kFieldSubject, std::string(kLastCallSubject)},
        {jam::kFieldOriginAddress, address},
        {jam::kFieldMsgId, address + " " + serial},
        {jam::kFieldPid, program},
        {jam::kFieldFtsKludge, "TZUTC: " + ZoneText(call.utcOffsetMinutes)},
        {jam::kFieldFtsKludge, "CHRS: CP437 2"},
    };
    message.header.attribute = jam::kMsgLocal | jam::kMsgTypeEcho;
    // Local time, not UTC; a reader needs the TZUTC kludge above to get the instant.
    message.header.dateWritten = static_cast<uint32_t>(SecondsSince1970(t));
    return message;
}

NetworkCalls ReadLastCalls(const std::vector<JamMessage>& messages, int64_t now) {
    NetworkCalls result;
    std::set<std::string> seenIds;
    for (const JamMessage& message : messages) {
        const std::string* subject = message.Field(jam::kFieldSubject);
        if (!subject || !SameLetters(Trimmed(*subject), kLastCallSubject)) continue;
        NetworkCall base;
        base.messageNumber = message.number;
        if (const std::string* id = message.Field(jam::kFieldMsgId)) base.msgId = Trimmed(*id);
        base.senderClock = message.header.dateWritten;
        if (std::optional<int> zone = MessageZone(message)) {
            base.instantKnown = true;
            // Local time less the offset: 19:00 at -0500 gives 19:00 + 5 hours, midnight UTC. The
            // 64-bit types keep the unsigned 32-bit date from wrapping.
            base.instant = int64_t{message.header.dateWritten} - int64_t{*zone} * 60;
        }
        const MessageCharset charset = MessageCharsetOf(message);
        const std::vector<std::string_view> lines = TextLines(message.text);
        std::vector<NetworkCall> calls;
        // A copy, because a failed first form may leave fields filled in, and the second form
        // needs the base untouched.
        NetworkCall first = base;
        if (ReadFirstForm(lines, charset, first)) calls.push_back(std::move(first));
        else if (!ReadSecondForm(lines, charset, base, calls, result.skipped)) {
            ++result.skipped;
            continue;
        }
        // The MSGID is noted only once the message could be read, so an unreadable one does not
        // block a later readable copy. Messages without a MSGID are never taken for duplicates.
        if (!base.msgId.empty() && !seenIds.insert(base.msgId).second) {
            ++result.duplicates;
            continue;
        }
        for (NetworkCall& call : calls) {
            // With now at 1000000, a known instant is kept up to 1000300; a bare sender's clock is
            // kept up to 1000000 + 300 + 50400 = 1050700.
            const bool ahead = call.instantKnown ? call.instant > now + kClockSlack
                                                 : call.senderClock - kWidestZone > now + kClockSlack;
            if (ahead) {
                ++result.future;
                continue;
            }
            result.calls.push_back(std::move(call));
        }
    }
    // For equal times the higher message number comes first; records of one message with equal
    // times keep their order in the text, which is why the sort must be stable.
    std::stable_sort(result.calls.begin(), result.calls.end(), [](const NetworkCall& a, const NetworkCall& b) {
        if (a.OrderKey() != b.OrderKey()) return a.OrderKey() > b.OrderKey();
        return a.messageNumber > b.messageNumber;
    });
    return result;
}

}  // namespace vd
