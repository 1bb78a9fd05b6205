// What this board posts and reads, through Debian's real tosser and mailer
// (tests/support/ftn_harness.h): crashmail scans our JAM base into a
// packet, tosses packets crashwrite makes into it, and two boards on
// loopback, each with its own crashmail and binkd, exchange their calls.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "interbbs/echotoss.h"
#include "interbbs/jam_base.h"
#include "interbbs/last_call_message.h"
#include "tests/support/ftn_harness.h"

namespace vd {
namespace {

using test::FtnBoard;
using test::PacketMessage;

// A macro and not a function, because FAIL and GTEST_SKIP return from the function they stand in,
// which has to be the test itself. Setting VARDO_FTN_REQUIRED, to whatever value, turns the skip
// into a failure, so a run that must cover these tests can't pass without the tools.
#define VD_NEED_FTN_TOOLS()                                                                   \
    do {                                                                                     \
        if (std::string missing = test::MissingFtnTools(); !missing.empty()) {               \
            if (std::getenv("VARDO_FTN_REQUIRED")) FAIL() << missing;                        \
            GTEST_SKIP() << missing;                                                         \
        }                                                                                    \
    } while (0)

// The address must be one ParseFtnAddress accepts, as its result is used unchecked. The name also
// goes into the host and the origin line: "Cellar" gives "Cellar.example:23" and "Cellar on
// loopback", which the scan test looks for.
PostingBoard Board(const std::string& name, const std::string& address) {
    PostingBoard board;
    board.name = name;
    board.address = name + ".example:23";
    board.system = "Ezycom 1.48/Linux";
    board.ftn = *ParseFtnAddress(address);
    board.origin = name + " on loopback";
    board.program = "Vardo 0.40";
    return board;
}

// The minute wraps without moving the hour, so 61 gives 19:01. The offset of 780 minutes is 13
// hours, which the scan test expects as "TZUTC: 1300".
LastCallPost Call(const std::string& alias, int minute) {
    LastCallPost call;
    call.alias = alias;
    call.location = "Wellington, NZ";
    call.when = {2027, 1, 4, 19, minute % 60, 0};
    call.utcOffsetMinutes = 780;
    return call;
}

// Appends the message first and names its area second, so the list never points the tosser at a
// message not yet written. The tests hand that list to crashmail's SCANLIST. The serial ends up in
// the MSGID as eight hex digits, so each post of a board needs its own.
void Post(const FtnBoard& ftn, const PostingBoard& board, const LastCallPost& call, uint32_t serial) {
    PosixFileSystem posix;
    AppendJamMessage(posix, ftn.Area(), ComposeLastCallMessage(call, board, serial));
    const std::string toss = ftn.Echotoss().string();
    AddToEchotoss(posix, DosPath{toss, toss}, "FSX_DAT");
}

// Reads the base back the way the board does and gives one alias for each call found, own posts
// included. The check on skipped is an EXPECT, since an ASSERT can't be used in a function that
// returns a value.
std::vector<std::string> Aliases(const FtnBoard& ftn) {
    PosixFileSystem posix;
    const JamReading reading = ReadJamBase(posix, ftn.Area());
    EXPECT_EQ(reading.skipped, 0u);
    std::vector<std::string> aliases;
    for (const NetworkCall& call : ReadLastCalls(reading.messages, 1900000000).calls) aliases.push_back(call.alias);
    return aliases;
}

TEST(FtnTools, CrashmailScansWhatWePostedIntoAPacket) {
    VD_NEED_FTN_TOOLS();
    FtnBoard ftn({"scan", "21:4/107", "21:4/100"});
    const PostingBoard board = Board("Cellar", "21:4/107");
    // Forty messages: header offsets, subfield and text lengths with bytes
    // of 0x80 and more, which a reader of signed bytes gets wrong.
    constexpr int kPosts = 40;
    for (int k = 0; k < kPosts; ++k) Post(ftn, board, Call("Caller " + std::to_string(k), k), 0x1000 + k);
    const test::RunResult scan = ftn.Crashmail({"SCANLIST", ftn.Echotoss().string()});
    ASSERT_EQ(scan.exitCode, 0) << scan.out << scan.err << ftn.Log();

    const std::vector<PacketMessage> sent = ftn.OutboundMessages();
    // Must stop the test when it fails, because the loop indexes sent up to kPosts. The loop also
    // relies on the packet keeping the order of posting.
    ASSERT_EQ(sent.size(), static_cast<size_t>(kPosts)) << ftn.Log();
    for (int k = 0; k < kPosts; ++k) {
        const PacketMessage& m = sent[k];
        SCOPED_TRACE("message " + std::to_string(k));
        EXPECT_EQ(m.area, "FSX_DAT");
        EXPECT_EQ(m.from, "ibbslastcall");
        EXPECT_EQ(m.to, "All");
        EXPECT_EQ(m.subject, "ibbslastcall-data");
        char serial[16];
        // The serial in hex, padded to eight digits: message 10 has 0x1000 + 10, so "0000100a".
        std::snprintf(serial, sizeof serial, "%08x", 0x1000 + k);
        for (const std::string& kludge : {"MSGID: 21:4/107 " + std::string(serial), std::string("TZUTC: 1300"),
                                         std::string("CHRS: CP437 2"), std::string("PID: Vardo 0.40")})
            EXPECT_NE(std::find(m.kludges.begin(), m.kludges.end(), kludge), m.kludges.end()) << kludge;
        auto begin = std::find(m.lines.begin(), m.lines.end(), ">>> BEGIN");
        ASSERT_LE(std::distance(begin, m.lines.end()), static_cast<std::ptrdiff_t>(m.lines.size()));
        // BEGIN, seven fields and END make nine lines. When BEGIN isn't found the distance is 0,
        // so this also keeps begin[1] to begin[8] from reading past the end.
        ASSERT_GE(std::distance(begin, m.lines.end()), 9);
        // Rot47 is its own inverse, so the function that encodes a field also decodes it.
        EXPECT_EQ(Rot47(begin[1]), "Caller " + std::to_string(k));
        EXPECT_EQ(Rot47(begin[2]), "Cellar");
        EXPECT_EQ(Rot47(begin[3]), "01/04/27");
        char time[16];
        // Call sets the hour to 19, shown on the twelve-hour clock: message 5 has "07:05pm".
        std::snprintf(time, sizeof time, "07:%02dpm", k % 60);
        EXPECT_EQ(Rot47(begin[4]), time);
        EXPECT_EQ(Rot47(begin[5]), "Wellington, NZ");
        EXPECT_EQ(Rot47(begin[6]), "Ezycom 1.48/Linux");
        EXPECT_EQ(Rot47(begin[7]), "Cellar.example:23");
        EXPECT_EQ(begin[8], ">>> END");
        EXPECT_NE(std::find(m.lines.begin(), m.lines.end(), " * Origin: Cellar on loopback (21:4/107)"), m.lines.end());
    }
    // The tosser marked them sent, in our base, as JAM has it.
    PosixFileSystem posix;
    // Read afresh, since crashmail changed the base on disk after the posts were written.
    const JamReading after = ReadJamBase(posix, ftn.Area());
    ASSERT_EQ(after.messages.size(), static_cast<size_t>(kPosts));
    for (const JamMessage& m : after.messages) EXPECT_TRUE(m.header.attribute & jam::kMsgSent) << m.number;
}

// Both forms of a call, made by crashwrite and tossed by crashmail, must come out of the same
// reader. The second message also spells the sender and subject in other letter case.
TEST(FtnTools, WeReadWhatCrashmailTossedOfBothForms) {
    VD_NEED_FTN_TOOLS();
    FtnBoard ftn({"toss", "21:4/107", "21:4/100"});
    const std::filesystem::path packets = ftn.root() / "made";
    std::filesystem::create_directories(packets);
    std::string first = ">>> BEGIN\n";
    // The order is that of the fields in our own posts: alias, board, date, time, place, system
    // and address, each encoded as a line of its own.
    for (const char* line : {"Osiron", "The X-Bit BBS", "01/04/27", "07:04pm", "Perth, WA", "Mystic/Linux", "xbit.example:23"})
        first += Rot47(line) + "\n";
    first += ">>> END\n";
    // Here one line names the fields and the next gives their values, nine of each in the same
    // order, and the separating pipes are encoded along with the text. The epoch 1799085840 is
    // 2027-01-04 18:04 UTC.
    const std::string second = "BEGIN\n" + Rot47("epoch|alias|city|country|client|door|bbs|url|system") + "\n" +
                               Rot47("1799085840|Kali|Perth|Australia|telnet 203.0.113.9|logon|Kali BBS|kali.example:23|Linux") +
                               "\nEND\n";
    ASSERT_EQ(ftn.Crashwrite(packets, "ibbslastcall", "ibbslastcall-data", first, "21:1/101").exitCode, 0);
    ASSERT_EQ(ftn.Crashwrite(packets, "IBBSLastCall", "IBBSLastCall-Data", second, "21:1/102").exitCode, 0);
    const test::RunResult toss = ftn.Crashmail({"TOSSDIR", packets.string(), "NOSECURITY"});
    ASSERT_EQ(toss.exitCode, 0) << toss.out << ftn.Log();
    std::vector<std::string> aliases = Aliases(ftn);
    // Sorted, so the test doesn't depend on the order of tossing. Comparing the whole list also
    // catches a call that was read twice or one too many.
    std::sort(aliases.begin(), aliases.end());
    EXPECT_EQ(aliases, (std::vector<std::string>{"Kali", "Osiron"})) << ftn.Log();
}

// The two boards mirror each other, each having the other's address as its second one. Each posts
// one call, and a single poll has to carry both calls across.
TEST(FtnTools, TwoBoardsOnLoopbackSeeEachOthersCallers) {
    VD_NEED_FTN_TOOLS();
    FtnBoard a({"a", "21:4/107", "21:4/100"});
    FtnBoard b({"b", "21:4/100", "21:4/107"});
    Post(a, Board("Cellar", "21:4/107"), Call("Anna", 1), 1);
    Post(b, Board("Attic", "21:4/100"), Call("Bert", 2), 2);
    // Both sides scan before a mailer runs, so each has its packet waiting when the session
    // starts.
    for (const FtnBoard* board : {&a, &b}) {
        const test::RunResult scan = board->Crashmail({"SCANLIST", board->Echotoss().string()});
        ASSERT_EQ(scan.exitCode, 0) << board->Log();
    }
    const int portA = test::FreeLoopbackPort(), portB = test::FreeLoopbackPort();
    const auto start = std::chrono::steady_clock::now();
    // The listening side has to be up before the other polls it. Each call takes the board's own
    // port first and the other's second.
    b.StartMailer(portB, portA);
    ASSERT_TRUE(a.PollUplink(portA, portB, std::chrono::seconds(60))) << a.MailerLog() << b.MailerLog();
    // The session only delivers packets; the calls reach the JAM bases with this toss.
    for (const FtnBoard* board : {&a, &b}) {
        const test::RunResult toss = board->Crashmail({"TOSS"});
        ASSERT_EQ(toss.exitCode, 0) << board->Log();
    }
    const auto took = std::chrono::steady_clock::now() - start;
    // Measured from before the mailer starts until both tosses are done, so it is stricter than
    // the 60 seconds the poll alone may take.
    EXPECT_LT(took, std::chrono::seconds(60));
    const std::vector<std::string> atA = Aliases(a), atB = Aliases(b);
    // Searched for and not compared as a list, because each base also holds the board's own post.
    EXPECT_NE(std::find(atA.begin(), atA.end(), "Bert"), atA.end()) << a.Log() << a.MailerLog();
    EXPECT_NE(std::find(atB.begin(), atB.end(), "Anna"), atB.end()) << b.Log() << b.MailerLog();
}

}  // namespace
}  // namespace vd
