// vardo on boards whose FidoNet side is Debian's real tosser and mailer
// (tests/support/ftn_harness.h): what vardo posts, crashmail scans into a
// packet whole; what crashmail tosses of packets crashwrite makes in
// either form, vardo shows; and two boards on loopback, each with its own
// crashmail and binkd, see each other's callers through vardo.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

#include "interbbs/jam_base.h"
#include "interbbs/last_call_message.h"
#include "tests/generator/history/history_test_support.h"
#include "tests/generator/network/network_test_support.h"
#include "tests/generator/web_pages.h"
#include "tests/support/ftn_harness.h"

namespace vd::test {
namespace {

namespace fs = std::filesystem;

// Has to be a macro, since FAIL and GTEST_SKIP return from the function they stand in, and that
// must be the test's own body. Missing tools skip the test, unless VARDO_FTN_REQUIRED is in the
// environment, with whatever value: then they fail it.
#define VD_NEED_FTN_TOOLS()                                                     \
    do {                                                                       \
        if (std::string missing = MissingFtnTools(); !missing.empty()) {       \
            if (std::getenv("VARDO_FTN_REQUIRED")) FAIL() << missing;          \
            GTEST_SKIP() << missing;                                           \
        }                                                                      \
    } while (0)

// A board taking part through this FidoNet side: it posts and it reads.
std::unique_ptr<NetworkBoard> BoardOn(const FtnBoard& ftn, const std::string& address, const std::string& name) {
    TakingPart part;
    part.area = ftn.Area();
    part.address = address;
    part.post = true;
    part.read = true;
    // The tests hand this same path to crashmail's SCANLIST, which is how a tosser run learns that
    // the board has posted.
    part.echotoss = ftn.Echotoss().string();
    auto board = std::make_unique<NetworkBoard>(part);
    // The board's own name, so that each is told from the other.
    std::string ini = ReadFile(*board / "VARDO.INI");
    // 14 is the length of "The Cellar BBS". Should the configuration lack that name, find gives
    // npos and replace throws, so no board runs under a wrong name.
    ini.replace(ini.find("The Cellar BBS"), 14, name);
    WriteFile(*board / "VARDO.INI", ini);
    return board;
}

const std::vector<std::string> kShow = {"--network-bulletin", "--html", "page.html", "--json", "data.json"};

// The callers of LASTNET.ASC, as its first column shows them.
std::vector<std::string> Shown(const NetworkBoard& board) {
    std::vector<std::string> callers;
    const std::vector<std::string> rows = AsciiRows(ReadFile(board / "txt/LASTNET.ASC"));
    // The fourth row is the rule under the column heads. The callers follow it until the same rule
    // comes again; with fewer than five rows the loop does not run and the list is empty.
    const std::string rule = rows.size() > 3 ? rows[3] : "";
    for (size_t k = 4; k < rows.size() && rows[k] != rule; ++k) {
        std::string caller = rows[k].substr(0, 22);
        // For a column of blanks alone find_last_not_of gives npos, and npos + 1 is 0, so the
        // whole string goes.
        caller.erase(caller.find_last_not_of(' ') + 1);
        callers.push_back(caller);
    }
    return callers;
}

TEST(FtnVardo, CrashmailSendsOnWhatVardoPosted) {
    VD_NEED_FTN_TOOLS();
    FtnBoard ftn({"vscan", "21:4/107", "21:4/100"});
    auto board = BoardOn(ftn, "21:4/107", "The Cellar BBS");
    // This run sees empty logs, so each call below is logged only after a run that did not have
    // it.
    board->Logs({}, {});
    ASSERT_EQ(board->Run().exitCode, 0);
    // Thirty calls: the base grows past offsets and lengths with bytes of
    // 0x80 and more.
    std::vector<CallLogRecord> calls;
    for (int k = 0; k < 30; ++k) {
        // Hours and minutes as one decimal number: 800 + 29 is 08:29. Thirty calls and the five
        // minutes added keep the last two digits below 60.
        const auto at = static_cast<uint16_t>(800 + k);
        calls.push_back(Call("Caller " + std::to_string(k), at, at + 5, 1, 2400, "C" + std::to_string(k)));
    }
    // The calls come in two halves, the second log repeating the first fifteen. Thirty messages in
    // the base at the end mean that the second run posted only the new ones.
    board->Logs({}, std::vector<CallLogRecord>(calls.begin(), calls.begin() + 15));
    ASSERT_EQ(board->Run({}, kCentralEurope).exitCode, 0);
    board->Logs({}, calls);
    RunResult posted = board->Run({}, kCentralEurope);
    ASSERT_EQ(posted.exitCode, 0) << posted.out << posted.err;
    const std::vector<PostedMessage> inBase = board->Posted();
    ASSERT_EQ(inBase.size(), calls.size());

    const RunResult scan = ftn.Crashmail({"SCANLIST", ftn.Echotoss().string()});
    ASSERT_EQ(scan.exitCode, 0) << scan.out << scan.err << ftn.Log();
    const std::vector<PacketMessage> sent = ftn.OutboundMessages();
    // Has to stop the test when it fails, as the loop uses one index for both sent and inBase. It
    // also relies on the packet keeping the order of the base.
    ASSERT_EQ(sent.size(), calls.size()) << ftn.Log();
    for (size_t k = 0; k < sent.size(); ++k) {
        SCOPED_TRACE("message " + std::to_string(k));
        const PacketMessage& m = sent[k];
        EXPECT_EQ(m.area, "FSX_DAT");
        EXPECT_EQ(m.from, "ibbslastcall");
        EXPECT_EQ(m.to, "All");
        EXPECT_EQ(m.subject, "ibbslastcall-data");
        for (const std::string& kludge : {"MSGID: " + inBase[k].msgId, std::string("TZUTC: 0200"), std::string("CHRS: CP437 2"),
                                          std::string("PID: Vardo 0.40")})
            EXPECT_NE(std::find(m.kludges.begin(), m.kludges.end(), kludge), m.kludges.end()) << kludge;
        auto begin = std::find(m.lines.begin(), m.lines.end(), ">>> BEGIN");
        // Nine lines are BEGIN, seven fields and END. Without a BEGIN the distance is 0, so the
        // test stops here before it indexes past the end.
        ASSERT_GE(std::distance(begin, m.lines.end()), 9);
        char time[16];
        std::snprintf(time, sizeof time, "08:%02dam", static_cast<int>(k));
        const std::vector<std::string> expected = {"C" + std::to_string(k), "The Cellar BBS", "06/04/24", time,
                                                   "Oslo, Norway", "Ezycom 1.48/Linux", "cellar.example:2323"};
        // Rot47 undoes itself, so the same function that hid the line shows it again.
        for (size_t line = 0; line < expected.size(); ++line) EXPECT_EQ(Rot47(begin[1 + line]), expected[line]);
        EXPECT_EQ(begin[8], ">>> END");
        EXPECT_NE(std::find(m.lines.begin(), m.lines.end(), " * Origin: The Cellar BBS (21:4/107)"), m.lines.end());
    }
    // The tosser marked them sent, in our base, as JAM has it.
    for (const PostedMessage& m : board->Posted()) EXPECT_TRUE(m.attribute & jam::kMsgSent) << m.msgId;
}

TEST(FtnVardo, VardoShowsWhatCrashmailTossedOfBothForms) {
    VD_NEED_FTN_TOOLS();
    FtnBoard ftn({"vtoss", "21:4/107", "21:4/100"});
    const fs::path packets = ftn.root() / "made";
    fs::create_directories(packets);
    const std::string first = FirstFormText({"Osiron", "The X-Bit BBS", "06/04/24", "07:04pm", "Perth, WA", "Mystic/Linux",
                                             "xbit.example:23"},
                                            "\n");
    // 10:30 UTC is 12:30 in Central European summer time, which the page has to show. The fifth
    // column, the caller's own address, must not come out again.
    const std::string second = SecondFormText({std::to_string(UtcTime(2024, 6, 4, 10, 30)) +
                                               "|Kali|Perth|Australia|telnet 203.0.113.9|logon|Kali BBS|kali.example:23|Linux"},
                                              "\n");
    ASSERT_EQ(ftn.Crashwrite(packets, "ibbslastcall", "ibbslastcall-data", first, "21:1/101").exitCode, 0);
    ASSERT_EQ(ftn.Crashwrite(packets, "IBBSLastCall", "IBBSLastCall-Data", second, "21:1/102").exitCode, 0);
    const RunResult toss = ftn.Crashmail({"TOSSDIR", packets.string(), "NOSECURITY"});
    ASSERT_EQ(toss.exitCode, 0) << toss.out << ftn.Log();

    auto board = BoardOn(ftn, "21:4/107", "The Cellar BBS");
    RunResult run = board->Run(kShow, kCentralEurope);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("\u25A0 Network: 2 calls of 2 boards\n"), std::string::npos) << run.out;
    std::vector<std::string> shown = Shown(*board);
    // Sorted, as this check is about who is listed and not in which order.
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"Kali", "Osiron"}));
    // The second form's instant, on this board's clock, on the page.
    const RunResult page = RunScript("page_table.py", *board / "page.html");
    EXPECT_NE(page.out.find("NETWORK Kali\tKali BBS\tPerth, Australia\t4 Jun 12:30|2024-06-04T12:30:00+02:00\n"),
              std::string::npos)
        << page.out;
    // The expected text ends at the tab after the place, so the time shown for this call is left
    // open.
    EXPECT_NE(page.out.find("NETWORK Osiron\tThe X-Bit BBS\tPerth, WA\t"), std::string::npos) << page.out;
    const RunResult json = RunScript("json_flat.py", *board / "data.json");
    EXPECT_NE(json.out.find("\"Kali\""), std::string::npos);
    EXPECT_NE(json.out.find("\"Osiron\""), std::string::npos);
    EXPECT_EQ(json.out.find("203.0.113"), std::string::npos);
}

TEST(FtnVardo, TwoBoardsOnLoopbackSeeEachOthersCallersThroughVardo) {
    VD_NEED_FTN_TOOLS();
    // The two addresses are mirrored: what is the board's own on one side is the other end on the
    // other.
    FtnBoard ftnA({"va", "21:4/107", "21:4/100"});
    FtnBoard ftnB({"vb", "21:4/100", "21:4/107"});
    auto a = BoardOn(ftnA, "21:4/107", "The Cellar BBS");
    auto b = BoardOn(ftnB, "21:4/100", "The Attic BBS");
    const auto start = std::chrono::steady_clock::now();
    for (const auto& [board, caller] : {std::pair{a.get(), "Anna"}, std::pair{b.get(), "Bert"}}) {
        board->Logs({}, {});
        ASSERT_EQ(board->Run(kShow).exitCode, 0);
        board->Logs({}, {Call(std::string(caller) + " Person", 1201, 1230, 1, 2400, caller)});
        RunResult posted = board->Run(kShow);
        ASSERT_EQ(posted.exitCode, 0) << posted.out << posted.err;
        EXPECT_NE(posted.out.find("\u25A0 Posted 1 call to FSX_DAT"), std::string::npos) << posted.out;
    }
    // Both sides scan before the mailers meet, so that the single session below finds mail waiting
    // in each direction.
    for (const FtnBoard* ftn : {&ftnA, &ftnB}) {
        const RunResult scan = ftn->Crashmail({"SCANLIST", ftn->Echotoss().string()});
        ASSERT_EQ(scan.exitCode, 0) << ftn->Log();
    }
    // Both ports are needed before either mailer starts, since each is told its own and the
    // other's. B has to be listening by the time A calls.
    const int portA = FreeLoopbackPort(), portB = FreeLoopbackPort();
    ftnB.StartMailer(portB, portA);
    ASSERT_TRUE(ftnA.PollUplink(portA, portB, std::chrono::seconds(60))) << ftnA.MailerLog() << ftnB.MailerLog();
    for (const FtnBoard* ftn : {&ftnA, &ftnB}) {
        const RunResult toss = ftn->Crashmail({"TOSS"});
        ASSERT_EQ(toss.exitCode, 0) << ftn->Log();
    }
    // Only this run, after the toss, can show the other board's caller; the earlier ones had just
    // the board's own.
    for (const NetworkBoard* board : {a.get(), b.get()}) ASSERT_EQ(board->Run(kShow).exitCode, 0);
    const auto took = std::chrono::steady_clock::now() - start;
    // Measured from before the first run, so posting, scanning, the session, tossing and showing
    // share the sixty seconds.
    EXPECT_LT(took, std::chrono::seconds(60));
    const std::vector<std::string> atA = Shown(*a), atB = Shown(*b);
    EXPECT_NE(std::find(atA.begin(), atA.end(), "Bert"), atA.end()) << ftnA.Log() << ftnA.MailerLog();
    EXPECT_NE(std::find(atB.begin(), atB.end(), "Anna"), atB.end()) << ftnB.Log() << ftnB.MailerLog();
    // Each board's own call is there too, once; the other's under its name.
    EXPECT_EQ(atA.size(), 2u);
    EXPECT_EQ(atB.size(), 2u);
    EXPECT_NE(ReadFile(*a / "txt/LASTNET.ASC").find("The Attic BBS"), std::string::npos);
    EXPECT_NE(ReadFile(*b / "txt/LASTNET.ASC").find("The Cellar BBS"), std::string::npos);
}

}  // namespace
}  // namespace vd::test
