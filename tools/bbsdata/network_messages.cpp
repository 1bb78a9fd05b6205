/*
 * Builds the texts of the network's two message forms, their call data in ROT47, and turns a
 * message description into a JAM message. The text builders and the conversion do not call each
 * other: a text reaches the conversion ready made, in the message's text field.
 */
#include "tools/bbsdata/network_messages.h"

#include "interbbs/jam_records.h"
#include "interbbs/last_call_message.h"

namespace vd {

std::string FirstFormText(const FirstFormCall& c, std::string_view lineEnd) {
    const std::string end(lineEnd);
    std::string text = ">>> BEGIN" + end;
    // The lines carry no field names, so their order alone tells them apart.
    for (const std::string* line : {&c.alias, &c.board, &c.date, &c.time, &c.location, &c.system, &c.address})
        text += Rot47(*line) + end;
    return text + ">>> END" + end + "--- a board of the network" + end + " * Origin: " + c.board + end;
}

std::string SecondFormText(const std::vector<std::string>& records, std::string_view lineEnd) {
    const std::string end(lineEnd);
    std::string text = "BEGIN" + end + Rot47("epoch|alias|city|country|client|door|bbs|url|system") + end;
    // A record must come with its fields already joined by "|" in the order of the names above;
    // the separators are encoded too.
    for (const std::string& record : records) text += Rot47(record) + end;
    return text + "END" + end;
}

JamMessage AsJam(const ForeignMessage& m) {
    JamMessage jam;
    jam.subfields = {{jam::kFieldSenderName, m.from}, {jam::kFieldReceiverName, "All"}, {jam::kFieldSubject, m.subject}};
    if (!m.msgId.empty()) jam.subfields.push_back({jam::kFieldMsgId, m.msgId});
    if (m.tzutc) jam.subfields.push_back({jam::kFieldFtsKludge, "TZUTC: " + *m.tzutc});
    if (!m.chrs.empty()) jam.subfields.push_back({jam::kFieldFtsKludge, "CHRS: " + m.chrs});
    jam.header.attribute = jam::kMsgTypeEcho;
    // JAM keeps dates in 32 bits, so the 64-bit time is narrowed.
    jam.header.dateWritten = static_cast<uint32_t>(m.written);
    jam.header.dateReceived = static_cast<uint32_t>(m.written);
    jam.text = m.text;
    return jam;
}

}  // namespace vd
