#pragma once

// The InterBBS last-callers messages of the data echo (fsxNet's FSX_DAT):
// one echomail message per call, from every board that takes part.
//
// The first form, which this board writes: From "ibbslastcall", To "All",
// Subject "ibbslastcall-data"; a text of a line ">>> BEGIN", seven lines
// each in ROT47 (bytes 33 to 126 turned by 47 places, every other byte as
// it is): the caller's alias, the board's name, the date "MM/DD/YY", the
// time on a 12-hour clock ("07:04pm"), the caller's location, the board's
// system, its telnet address; then ">>> END". Lines end in CR; readers
// meet CR, LF and CR LF. The date and time carry no time zone.
//
// The second form, read and never written: From "IBBSLastCall", Subject
// "IBBSLastCall-Data", a text of "BEGIN", lines in ROT47 (the first names
// the fields between "|": epoch|alias|city|country|client|door|bbs|url|
// system; each further one is a call in that order), then "END". Its
// client field can carry a caller's IP address, and is never kept.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "interbbs/ftn_address.h"
#include "interbbs/jam_base.h"

namespace vd {

inline constexpr std::string_view kLastCallFrom = "ibbslastcall";
inline constexpr std::string_view kLastCallTo = "All";
inline constexpr std::string_view kLastCallSubject = "ibbslastcall-data";

// Bytes 33 to 126 turned by 47 places; its own inverse.
std::string Rot47(std::string_view text);

// A date and time on the board's clock.
struct LocalDateTime {
    int year = 1980;  // four digits
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// What this board tells the network of one call.
struct LastCallPost {
    std::string alias;     // the name shown for the caller, CP437 as the host keeps it
    std::string location;  // CP437
    LocalDateTime when;    // the call's log-on on the board's clock
    int utcOffsetMinutes = 0;  // in force then (east of UTC positive)
};

// Who posts: the board and its place in the network (VARDO.INI).
struct PostingBoard {
    std::string name;     // UTF-8, as the settings give them
    std::string address;  // telnet address
    std::string system;
    FtnAddress ftn;       // for MSGID and the origin line
    std::string origin;   // the origin line's text (UTF-8)
    std::string program;  // "Vardo 0.40": PID and tear line
};

// The message of one call, ready for AppendJamMessage: the header's date
// is the call's local time (JAM keeps local time), its kludges MSGID
// (address and msgIdSerial in 8 hex digits), TZUTC, CHRS (CP437 2) and
// PID are subfields, as JAM stores them; the text ends with a tear line
// and an origin line. Text from the settings goes to CP437; control bytes
// are left out of every field, so that none can break the seven lines.
JamMessage ComposeLastCallMessage(const LastCallPost& call, const PostingBoard& board, uint32_t msgIdSerial);

// The MSGID serial of a call, the same for the same call in every run (so
// that a call posted twice is one message to every duplicate check):
// the CRC-32 of a text that names the call once and for all.
uint32_t MsgIdSerialFor(std::string_view callKey);

// One call of the network, as read from a message.
struct NetworkCall {
    std::string alias;  // UTF-8, cleaned of codes and controls
    std::string board;
    std::string location;
    std::string system;
    std::string address;
    // The instant of the call, in seconds since 1970 UTC: from the
    // message's date and its TZUTC, or from the second form's epoch.
    bool instantKnown = false;
    int64_t instant = 0;
    // Without a zone: the message's date on the sender's clock, as if UTC.
    int64_t senderClock = 0;
    std::string msgId;
    uint32_t messageNumber = 0;

    // Where the call stands in time: the instant, or the sender's clock.
    int64_t OrderKey() const { return instantKnown ? instant : senderClock; }
};

struct NetworkCalls {
    std::vector<NetworkCall> calls;  // newest first
    size_t skipped = 0;     // last-callers messages (or records) that could not be read
    size_t future = 0;      // dropped as dated after now
    size_t duplicates = 0;  // a MSGID met again
};

// The calls in messages (as ReadJamBase gives them, oldest first): every
// message whose subject is "ibbslastcall-data" in any letter case, in
// either form. A message dated after now (UTC seconds; beyond the widest
// time zone where the message names none) is dropped; a MSGID met before
// drops the later message.
NetworkCalls ReadLastCalls(const std::vector<JamMessage>& messages, int64_t now);

}  // namespace vd
