#pragma once

// The messages other boards' programs post to the network's data echo,
// made from their published format (interbbs/last_call_message.h says
// what both forms hold), as a tosser stores them in JAM: for sample
// boards and the tests.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "interbbs/jam_base.h"

namespace vd {

// The seven lines of the first form, in the clear.
struct FirstFormCall {
    std::string alias, board, date, time, location, system, address;
};

// ">>> BEGIN", the seven lines in ROT47, ">>> END", a tear line and an
// origin line, each ended with lineEnd.
std::string FirstFormText(const FirstFormCall& call, std::string_view lineEnd = "\r");
// "BEGIN", the field names (epoch|alias|city|country|client|door|bbs|url|
// system) and each record, both in ROT47, "END".
std::string SecondFormText(const std::vector<std::string>& records, std::string_view lineEnd = "\r");

struct ForeignMessage {
    std::string from = "ibbslastcall", subject = "ibbslastcall-data";
    std::string text;
    int64_t written = 0;               // the date on the sender's clock (JAM keeps local time)
    std::optional<std::string> tzutc;  // the TZUTC kludge's value, "1300"
    std::string msgId;                 // empty: none
    std::string chrs;                  // the CHRS kludge's value; empty: none
};

// As a tosser stores it: the names, subject and MSGID as subfields, the
// kludges as FTS kludge subfields, an echomail message from elsewhere.
JamMessage AsJam(const ForeignMessage& message);

}  // namespace vd
