/*
 * Composes the message that tells other boards of a call, and reads such messages back into a list
 * of calls. On the way out, ComposeLastCallMessage puts the fields through Rot47, one to a line,
 * and adds the kludges; on the way in, ReadLastCalls takes either of two forms, works out the
 * instant, drops repeats and calls from the future, and counts what it cannot read. The last test
 * joins both ends through a JAM base on disk. Calls are built around one moment, given as local
 * and as UTC seconds, so that a mistaken zone shows as a wrong number.
 */
#include "interbbs/last_call_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interbbs/jam_records.h"
#include "tests/support/test_support.h"

namespace vd {
namespace {

// 2027-01-04 19:04:00 on a clock one hour east of UTC: 18:04 UTC.
constexpr int64_t kCallLocal = 1799089440;
constexpr int64_t kCallUtc = 1799085840;

LastCallPost Call() {
    LastCallPost call;
    call.alias = "Osiron";
    call.location = "Zurich, Switzerland";
    // The same moment as kCallLocal; with the offset of 60 minutes it is kCallUtc.
    call.when = {2027, 1, 4, 19, 4, 0};
    call.utcOffsetMinutes = 60;
    return call;
}

PostingBoard Board() {
    PostingBoard board;
    board.name = "The Cellar BBS";
    board.address = "bbs.cellar.example:2323";
    board.system = "Ezycom 1.48/Linux";
    board.ftn = *ParseFtnAddress("21:4/107");
    board.origin = "The Cellar, where the bits are kept cool";
    board.program = "Vardo 0.40";
    return board;
}

TEST(Rot47, TurnsThePrintableBytesAndNothingElse) {
    // Vectors worked out by hand from the published rule (33 + (c - 33 + 47) % 94).
    EXPECT_EQ(Rot47("Osiron"), "~D:C@?");
    EXPECT_EQ(Rot47("07:04pm"), "_fi_cA>");
    // The two ends of the range: '!' moves up 47 to 'P', and '~' wraps round to 'O'.
    EXPECT_EQ(Rot47("!~"), "PO");
    EXPECT_EQ(Rot47(std::string(" \t\x01\x80\xFF", 5)), std::string(" \t\x01\x80\xFF", 5));
    std::string all;
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    // Two turns of 47 make 94, the whole range, so turning twice gives the text back. The reader
    // depends on this.
    EXPECT_EQ(Rot47(Rot47(all)), all);
}

TEST(ComposeLastCallMessage, WritesTheFirstFormWithCrLineEnds) {
    const JamMessage m = ComposeLastCallMessage(Call(), Board(), 0x1a2b3c4d);
    // Between the markers come alias, board, date as month/day/year, time, place, system and
    // address. The markers, the tear line and the origin line stay in clear.
    EXPECT_EQ(m.text,
              ">>> BEGIN\r"
              "~D:C@?\r"
              "%96 r6==2C qq$\r"
              "_`^_c^af\r"
              "_fi_cA>\r"
              "+FC:49[ $H:EK6C=2?5\r"
              "tKJ4@> `]cg^{:?FI\r"
              "33D]46==2C]6I2>A=6iabab\r"
              ">>> END\r"
              "--- Vardo 0.40\r"
              " * Origin: The Cellar, where the bits are kept cool (21:4/107)\r");
    EXPECT_EQ(*m.Field(jam::kFieldSenderName), "ibbslastcall");
    EXPECT_EQ(*m.Field(jam::kFieldReceiverName), "All");
    EXPECT_EQ(*m.Field(jam::kFieldSubject), "ibbslastcall-data");
    EXPECT_EQ(*m.Field(jam::kFieldMsgId), "21:4/107 1a2b3c4d");
    EXPECT_EQ(*m.Field(jam::kFieldPid), "Vardo 0.40");
    EXPECT_EQ(*m.Field(jam::kFieldOriginAddress), "21:4/107");
    std::vector<std::string> kludges;
    for (const JamSubfield& f : m.subfields)
        if (f.id == jam::kFieldFtsKludge) kludges.push_back(f.data);
    EXPECT_EQ(kludges, (std::vector<std::string>{"TZUTC: 0100", "CHRS: CP437 2"}));
    // The header holds the local clock and not UTC; without the TZUTC kludge a reader could not
    // tell the instant.
    EXPECT_EQ(m.header.dateWritten, kCallLocal);
    EXPECT_EQ(m.header.attribute, jam::kMsgLocal | jam::kMsgTypeEcho);
}

TEST(ComposeLastCallMessage, WritesTheClockAndTheZoneAsTheReadersExpect) {
    struct Case {
        int hour, minute, offset;
        const char* time;
        const char* zone;
    };
    // Midnight and noon both show as 12, with am and pm apart. A zone east of UTC has no plus
    // sign, and -570 minutes are nine and a half hours, so -0930.
    const Case cases[] = {
        {0, 5, 0, "12:05am", "TZUTC: 0000"},  {11, 59, -300, "11:59am", "TZUTC: -0500"},
        {12, 0, 330, "12:00pm", "TZUTC: 0530"}, {23, 7, -570, "11:07pm", "TZUTC: -0930"},
    };
    for (const Case& c : cases) {
        LastCallPost call = Call();
        call.when.hour = c.hour;
        call.when.minute = c.minute;
        call.utcOffsetMinutes = c.offset;
        const JamMessage m = ComposeLastCallMessage(call, Board(), 1);
        // The line ends on both sides make this match a whole line and not a part of one.
        EXPECT_NE(m.text.find("\r" + Rot47(c.time) + "\r"), std::string::npos) << c.time;
        bool zone = false;
        for (const JamSubfield& f : m.subfields) zone = zone || (f.id == jam::kFieldFtsKludge && f.data == c.zone);
        EXPECT_TRUE(zone) << c.zone;
    }
}

TEST(ComposeLastCallMessage, KeepsEveryFieldOnItsLineAndTheOriginWithin79Columns) {
    LastCallPost call = Call();
    // Line ends inside a field are dropped, so the alias stays one line and cannot close the block
    // early.
    call.alias = "Bob\r>>> END\rX";
    PostingBoard board = Board();
    board.origin = std::string(100, 'o');
    board.name = "Caf\u00e9 \u2603";  // é is in CP437, the snowman is not
    const JamMessage m = ComposeLastCallMessage(call, board, 1);
    EXPECT_EQ(m.text.substr(0, m.text.find(">>> END")).find('\n'), std::string::npos);
    EXPECT_NE(m.text.find("\r" + Rot47("Bob>>> ENDX") + "\r"), std::string::npos);
    EXPECT_NE(m.text.find("\r" + Rot47("Caf\x82 ?") + "\r"), std::string::npos);
    const size_t origin = m.text.find(" * Origin: ");
    // Leaves out the line end, which is no column. " * Origin: " and " (21:4/107)" take 11 columns
    // each, so 57 of the hundred letters remain: the text is cut, never the address.
    const std::string line = m.text.substr(origin, m.text.size() - origin - 1);
    EXPECT_EQ(line.size(), 79u) << line;
    EXPECT_TRUE(line.ends_with(" (21:4/107)"));
}

TEST(MsgIdSerialFor, IsTheSameForTheSameCall) {
    // The serial ends up in the MSGID, so a call posted twice carries the same one, and
    // ReadLastCalls can drop the second.
    EXPECT_EQ(MsgIdSerialFor("2027-01-04 19:04 1 Osiron"), MsgIdSerialFor("2027-01-04 19:04 1 Osiron"));
    EXPECT_NE(MsgIdSerialFor("2027-01-04 19:04 1 Osiron"), MsgIdSerialFor("2027-01-04 19:05 1 Osiron"));
}

// A message as another board's software puts it in the base.
JamMessage Foreign(const std::string& subject, const std::string& text, int64_t written,
                   const std::vector<JamSubfield>& more = {}) {
    // Has no MSGID and no zone unless the caller passes them in more.
    JamMessage m;
    m.subfields = {{jam::kFieldSenderName, "ibbslastcall"}, {jam::kFieldReceiverName, "All"}, {jam::kFieldSubject, subject}};
    m.subfields.insert(m.subfields.end(), more.begin(), more.end());
    m.header.dateWritten = static_cast<uint32_t>(written);
    m.text = text;
    return m;
}

std::string FirstForm(const std::string& end, const std::string& alias = "Osiron") {
    std::string text = ">>> BEGIN" + end;
    // Seven fields in the order ComposeLastCallMessage writes them. The tear line after END must
    // not be taken for part of the call.
    for (const std::string& line : {alias, std::string("The X-Bit BBS"), std::string("01/04/27"), std::string("07:04pm"),
                                    std::string("Perth, WA"), std::string("Mystic/Linux"), std::string("xbit.example:23")})
        text += Rot47(line) + end;
    return text + ">>> END" + end + "--- Mystic" + end;
}

// A day after the call, so that the call itself is not in the future.
constexpr int64_t kNow = kCallUtc + 86400;

TEST(ReadLastCalls, ReadsTheFirstFormWithAnyLineEndAndSubjectCase) {
    for (const std::string end : {"\r", "\n", "\r\n"}) {
        for (const std::string subject : {"ibbslastcall-data", "IBBSLastCall-Data", "IBBSLASTCALL-DATA"}) {
            SCOPED_TRACE(subject + " with line ends " + (end == "\r" ? "CR" : end == "\n" ? "LF" : "CR LF"));
            const NetworkCalls read =
                ReadLastCalls({Foreign(subject, FirstForm(end), kCallLocal, {{jam::kFieldFtsKludge, "TZUTC: 0100"}})}, kNow);
            ASSERT_EQ(read.calls.size(), 1u);
            const NetworkCall& call = read.calls[0];
            EXPECT_EQ(call.alias, "Osiron");
            EXPECT_EQ(call.board, "The X-Bit BBS");
            EXPECT_EQ(call.location, "Perth, WA");
            EXPECT_EQ(call.system, "Mystic/Linux");
            EXPECT_EQ(call.address, "xbit.example:23");
            EXPECT_TRUE(call.instantKnown);
            // 19:04 on the sender's clock less the hour of TZUTC: 0100.
            EXPECT_EQ(call.instant, kCallUtc);
        }
    }
}

TEST(ReadLastCalls, TakesTheZoneFromEitherKludgeAndOtherwiseKeepsTheSendersClock) {
    struct Case {
        std::vector<JamSubfield> fields;
        bool known;
        int64_t instant;
    };
    // A zone west of UTC is added to the clock and one east is taken off: 0930 is 570 minutes. The
    // kludge's name may be in lower case and the zone may have a plus sign. "99" is no zone, which
    // leaves the instant unknown.
    const Case cases[] = {
        {{{jam::kFieldFtsKludge, "TZUTC: -0500"}}, true, kCallLocal + 5 * 3600},
        {{{jam::kFieldFtsKludge, "tzutc: 0930"}}, true, kCallLocal - 570 * 60},
        {{{jam::kFieldTimeZone, "+0100"}}, true, kCallUtc},
        {{{jam::kFieldFtsKludge, "TZUTC: 99"}}, false, 0},
        {{}, false, 0},
    };
    for (const Case& c : cases) {
        const NetworkCalls read = ReadLastCalls({Foreign("ibbslastcall-data", FirstForm("\r"), kCallLocal, c.fields)}, kNow);
        ASSERT_EQ(read.calls.size(), 1u);
        EXPECT_EQ(read.calls[0].instantKnown, c.known);
        if (c.known) {
            EXPECT_EQ(read.calls[0].instant, c.instant);
        } else {
            // Without a zone the clock is kept as the sender wrote it, not passed off as UTC.
            EXPECT_EQ(read.calls[0].senderClock, kCallLocal);
        }
    }
}

TEST(ReadLastCalls, DropsTheFutureAndRepeatedMsgIdsAndCountsWhatItCannotRead) {
    const std::vector<JamSubfield> zone = {{jam::kFieldFtsKludge, "TZUTC: 0000"}};
    // All the well-formed texts carry the same date and time; what tells these calls apart is the
    // date in the header. "Again" is newer than "Early" but comes second with the same MSGID, so
    // it is the one dropped.
    std::vector<JamMessage> messages = {
        Foreign("ibbslastcall-data", FirstForm("\r", "Early"), kNow - 7200, {{jam::kFieldMsgId, "21:1/1 00000001"}, zone[0]}),
        Foreign("ibbslastcall-data", FirstForm("\r", "Again"), kNow - 7000, {{jam::kFieldMsgId, "21:1/1 00000001"}, zone[0]}),
        Foreign("ibbslastcall-data", FirstForm("\r", "Late"), kNow - 60, {{jam::kFieldMsgId, "21:1/1 00000002"}, zone[0]}),
        // An hour ahead with a zone, a day ahead without one.
        Foreign("ibbslastcall-data", FirstForm("\r", "Ahead"), kNow + 3600, zone),
        Foreign("ibbslastcall-data", FirstForm("\r", "Tomorrow"), kNow + 86400),
        // Thirteen hours ahead without a zone: the sender may be in Kiribati.
        Foreign("ibbslastcall-data", FirstForm("\r", "Kiribati"), kNow + 13 * 3600),
        Foreign("ibbslastcall-data", ">>> BEGIN\rshort\r>>> END\r", kNow - 100),
        Foreign("ibbslastcall-data", "nothing of the kind", kNow - 100),
        Foreign("InterBBS Oneliner", "not ours, not counted", kNow - 100),
    };
    const NetworkCalls read = ReadLastCalls(messages, kNow);
    std::vector<std::string> aliases;
    for (const NetworkCall& call : read.calls) aliases.push_back(call.alias);
    // Newest first by the sender's clock, whatever the order in the base.
    EXPECT_EQ(aliases, (std::vector<std::string>{"Kiribati", "Late", "Early"}));
    EXPECT_EQ(read.future, 2u);
    EXPECT_EQ(read.duplicates, 1u);
    // The short block and the text without one. The message with another subject is passed over
    // without being counted.
    EXPECT_EQ(read.skipped, 2u);
}

TEST(ReadLastCalls, ReadsTheSecondFormAndNeverKeepsTheClient) {
    // The columns by name, encoded like the rows. This line is no call and does not count as
    // skipped either.
    const std::string header = Rot47("epoch|alias|city|country|client|door|bbs|url|system");
    const std::string row = Rot47("1799085840|Kali|Perth|Australia|telnet 203.0.113.9 port 23|logon|Kali BBS|kali.example:23|Linux");
    // An empty city leaves the country alone as the place, without a comma before it.
    const std::string other = Rot47("1799085000|Ana||Chile|ssh 198.51.100.7|logon|Kali BBS|kali.example:23|Linux");
    // "soon" is no number of seconds, so this row is skipped and the others still count.
    const std::string broken = Rot47("soon|Bad|||||||");
    // The date in the header is 5, so the instants can only come from the rows. One message may
    // hold several calls, and its line ends are mixed.
    const NetworkCalls read = ReadLastCalls(
        {Foreign("IBBSLastCall-Data", "BEGIN\r\n" + header + "\n" + row + "\r\n" + other + "\r\n" + broken + "\r\nEND\r\n", 5)},
        kNow);
    ASSERT_EQ(read.calls.size(), 2u);
    EXPECT_EQ(read.skipped, 1u);
    EXPECT_EQ(read.calls[0].alias, "Kali");
    EXPECT_EQ(read.calls[0].location, "Perth, Australia");
    EXPECT_EQ(read.calls[0].board, "Kali BBS");
    EXPECT_EQ(read.calls[0].address, "kali.example:23");
    EXPECT_EQ(read.calls[0].system, "Linux");
    EXPECT_EQ(read.calls[0].instant, kCallUtc);
    EXPECT_EQ(read.calls[1].location, "Chile");
    for (const NetworkCall& call : read.calls)
        for (const std::string* field : {&call.alias, &call.board, &call.location, &call.system, &call.address})
            EXPECT_EQ(field->find("203.0.113"), std::string::npos) << *field;
}

TEST(ReadLastCalls, CleansWhatAnotherBoardSent) {
    // Pipe colour codes, terminal sequences, the byte 01 with the letter after it, and a bell: of
    // all this only the plain letters are left.
    const std::string alias = "|04Evil\x1b[2J\x1b[31m\x01h" "Bob\x07|07";
    const NetworkCalls read = ReadLastCalls(
        {Foreign("ibbslastcall-data", FirstForm("\r", alias), kCallLocal, {{jam::kFieldFtsKludge, "CHRS: CP437 2"}})}, kNow);
    ASSERT_EQ(read.calls.size(), 1u);
    EXPECT_EQ(read.calls[0].alias, "EvilBob");
}

TEST(ReadLastCalls, ReadsBackWhatThisBoardPosts) {
    test::TempDir dir;
    PosixFileSystem posix;
    const std::string area = (dir / "fsx_dat").string();
    // The serial 7 comes back at the end of the MSGID as eight hex digits, and the zone kludge
    // turns the local clock into UTC again.
    AppendJamMessage(posix, area, ComposeLastCallMessage(Call(), Board(), 7));
    const NetworkCalls read = ReadLastCalls(ReadJamBase(posix, area).messages, kNow);
    ASSERT_EQ(read.calls.size(), 1u);
    EXPECT_EQ(read.calls[0].alias, "Osiron");
    EXPECT_EQ(read.calls[0].board, "The Cellar BBS");
    EXPECT_EQ(read.calls[0].instant, kCallUtc);
    EXPECT_EQ(read.calls[0].msgId, "21:4/107 00000007");
}

}  // namespace
}  // namespace vd
