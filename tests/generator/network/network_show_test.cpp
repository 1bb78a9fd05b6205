// vardo showing the network's callers ([interbbs] read = yes), the real
// program on a board the test lays out and a JAM base it fills with the
// messages of other boards, made from their published format: both forms,
// hostile texts, a MSGID met twice, a call dated in the future, a message
// that is not one. LASTNET.ASC, .ANS and .AVT, the page's section and the
// JSON's member show the same calls, newest first, each at its time on
// this board's clock; a damaged base is named and shows nothing, and the
// bulletins of the board never depend on it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "platform/cp437.h"
#include "tests/generator/network/network_test_support.h"
#include "tests/generator/web_pages.h"
#include "tests/support/bbs_fixture.h"

namespace vd::test {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kBulletins = {"txt/LASTCALL.ASC", "txt/LASTCALL.ANS", "txt/LASTCALL.AVT"};
const std::vector<std::string> kNetworkBulletins = {"txt/LASTNET.ASC", "txt/LASTNET.ANS", "txt/LASTNET.AVT"};

// The board of three calls, its logs written on 3 and 4 June 2024, taking
// part with its base in msgs/.
TakingPart Part(bool read = true) {
    TakingPart part;
    part.area = "msgs/fsx_dat";
    part.read = read;
    return part;
}

std::unique_ptr<BbsFixture> Board(const TakingPart& part = Part()) {
    auto bbs = std::make_unique<BbsFixture>(FixtureText("three"));
    SetLogTimes(*bbs, UtcTime(2024, 6, 3, 22, 50), UtcTime(2024, 6, 4, 12, 30));
    fs::create_directories(*bbs / "msgs");
    WriteFile(*bbs / "VARDO.INI", NetworkIni(part));
    return bbs;
}

// Central European summer time: 2 hours east of UTC in June.
RunOptions InCentralEurope() {
    RunOptions options;
    options.env["TZ"] = kCentralEurope;
    return options;
}

const std::vector<std::string> kShowEverything = {"--network-bulletin", "--html", "page.html", "--json", "data.json"};

// A message of the first or the second form, as the test's tosser keeps it.
ForeignMessage Message(std::string text, int64_t written, std::optional<std::string> tzutc, std::string msgId) {
    ForeignMessage m;
    m.text = std::move(text);
    m.written = written;
    m.tzutc = std::move(tzutc);
    m.msgId = std::move(msgId);
    return m;
}

// The messages of the echo as other boards posted them, oldest first.
std::vector<ForeignMessage> TheEcho() {
    std::vector<ForeignMessage> echo;
    // Without a zone: the calling board's clock.
    echo.push_back(Message(FirstFormText({"Quiet Type", "Attic BBS", "06/03/24", "09:15pm", "Somewhere", "WWIV", "attic.example"}),
                           ClockSeconds(2024, 6, 3, 21, 15), std::nullopt, "21:1/103 00000003"));
    // Written in UTF-8, with a PC glyph (U+263A is CP437's byte 01) and a
    // location of exactly the column's 19 characters.
    echo.push_back(Message(FirstFormText({"\u263A Smiley", "\u00DCnicode Board", "06/04/24", "06:00am", "Z\u00FCrich, Switzerland",
                                          "Synchronet", "uni.example"}),
                           ClockSeconds(2024, 6, 4, 6, 0), "0200", "21:1/105 00000005"));
    echo.back().chrs = "UTF-8 4";
    // Pipe codes, ANSI, Ctrl-A and control bytes of every kind, LF line ends.
    echo.push_back(Message(FirstFormText({"|12Mal|07lory\x1b[5m!", "Evil\x07 BBS\x1b[2J", "06/04/24", "08:00am",
                                          "Nowhere\x16\x01\x0c", "Mystic", "evil.example"},
                                         "\n"),
                           ClockSeconds(2024, 6, 4, 8, 0), "0000", "21:1/104 00000004"));
    echo.push_back(Message(FirstFormText({"Osiron", "The X-Bit BBS", "06/04/24", "07:04pm", "Perth, WA", "Mystic/Linux",
                                          "xbit.example:23"},
                                         "\r\n"),
                           ClockSeconds(2024, 6, 4, 19, 4), "1000", "21:1/101 00000001"));
    // The second form: its epoch is the instant; its client field is never shown.
    echo.push_back(Message(SecondFormText({std::to_string(UtcTime(2024, 6, 4, 10, 30)) +
                                           "|Kali the Destroyer of Worlds Who Waits|Perth|Australia|telnet 203.0.113.9|"
                                           "logon|Kali BBS|kali.example:23|Linux"}),
                           ClockSeconds(2024, 6, 4, 18, 31), "0800", "21:1/102 00000002"));
    echo.back().from = "IBBSLastCall";
    echo.back().subject = "IBBSLastCall-Data";
    // The first message again, tossed twice.
    echo.push_back(Message(FirstFormText({"Osiron Again", "The X-Bit BBS", "06/04/24", "07:04pm", "Perth, WA", "Mystic",
                                          "xbit.example:23"}),
                           ClockSeconds(2024, 6, 4, 19, 4), "1000", "21:1/101 00000001"));
    echo.push_back(Message(FirstFormText({"Tomorrow", "Future BBS", "01/01/99", "12:00pm", "Later", "Mystic", "f.example"}),
                           ClockSeconds(2099, 1, 1, 12, 0), "0000", "21:1/106 00000006"));
    echo.push_back(Message("hello, this is no last call\r", ClockSeconds(2024, 6, 4, 9, 0), std::nullopt, "21:1/107 7"));
    echo.push_back(Message("Sunny.\r", ClockSeconds(2024, 6, 4, 9, 0), std::nullopt, ""));
    echo.back().from = "Sysop";
    echo.back().subject = "Re: the weather";
    return echo;
}

// A network row of the plain bulletin as its columns lay it out: caller
// 1-22, board 24-45, location 47-65, the mark in 67, when in 68-79.
std::string Row(std::string caller, std::string board, std::string location, bool theirClock, std::string when) {
    auto cell = [](std::string text, size_t width) {
        text = Utf8ToCp437(text).substr(0, width);
        return text + std::string(width - text.size(), ' ');
    };
    when.insert(0, 12 - when.size(), ' ');
    return Cp437ToUtf8(cell(caller, 22) + " " + cell(board, 22) + " " + cell(location, 19) + " " + (theirClock ? "*" : " ") +
                       when);
}

const std::string kRule = Cp437ToUtf8(std::string(79, '\xC4'));

// What a terminal may be sent of a bulletin from elsewhere: the PC's text
// and the codes the forms use, and no other control byte.
void ExpectOnlyTheFormsCodes(const Bytes& bytes, bool avatar) {
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x20 && c != 0x7F) continue;
        if (c == '\r' || c == '\n' || (c == 0x0C && i == 0) || (c == 0x01 && i + 1 == bytes.size())) continue;
        if (!avatar && c == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == '[') {
            i = bytes.find_first_of("JCm", i);
            continue;
        }
        if (avatar && c == 0x16 && i + 2 < bytes.size() && bytes[i + 1] == 0x01) {
            i += 2;
            continue;
        }
        if (avatar && c == 0x19 && i + 2 < bytes.size()) {
            i += 2;
            continue;
        }
        ADD_FAILURE() << "byte " << static_cast<int>(c) << " at " << i;
        return;
    }
}

TEST(VardoNetwork, ShowsTheNetworksCallersNewestFirstInEveryForm) {
    auto bbs = Board();
    Toss((*bbs / "msgs/fsx_dat").string(), TheEcho());
    RunResult run = bbs->RunVardo(kShowEverything, InCentralEurope());
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("\n\u25A0 Network: 5 calls of 5 boards; 1 damaged message skipped, 1 call dated in the future "
                           "dropped, 1 message seen twice\n"),
              std::string::npos)
        << run.out;

    const std::vector<std::string> rows = AsciiRows(ReadFile(*bbs / "txt/LASTNET.ASC"));
    const std::vector<std::string> expected = {
        std::string(18, ' ') + "\u25A0              The Cellar BBS               \u25A0",
        "",
        "Caller                 Board                  Location             When",
        kRule,
        Row("Kali the Destroyer of Worlds", "Kali BBS", "Perth, Australia", false, "4 Jun 12:30"),
        Row("Osiron", "The X-Bit BBS", "Perth, WA", false, "4 Jun 11:04"),
        Row("Mallory!", "Evil BBS", "Nowhere", false, "4 Jun 10:00"),
        // The glyph would be Ctrl-A on a terminal: it shows as "?".
        Row("? Smiley", "\u00DCnicode Board", "Z\u00FCrich, Switzerland", false, "4 Jun 06:00"),
        Row("Quiet Type", "Attic BBS", "Somewhere", true, "3 Jun 21:15"),
        kRule,
        "  * the calling board's time, its zone not given",
        "",
        "              Network calls (5)            Boards            (5)",
        "",
        "[ENTER]",
    };
    EXPECT_EQ(rows, expected);
    for (const std::string& row : rows) EXPECT_LE(row.size(), 79u * 3) << row;  // 79 characters at most, of UTF-8
    ExpectOnlyTheFormsCodes(ReadFile(*bbs / "txt/LASTNET.ANS"), false);
    ExpectOnlyTheFormsCodes(ReadFile(*bbs / "txt/LASTNET.AVT"), true);

    RunResult page = RunScript("page_table.py", *bbs / "page.html");
    ASSERT_EQ(page.exitCode, 0) << page.out;
    std::vector<std::string> network;
    for (const std::string& line : SplitLines(page.out, "\n"))
        if (line.starts_with("NETWORK")) network.push_back(line);
    EXPECT_EQ(network, (std::vector<std::string>{
                           "NETWORK Kali the Destroyer of Worlds Who Waits\tKali BBS\tPerth, Australia\t4 Jun 12:30|"
                           "2024-06-04T12:30:00+02:00",
                           "NETWORK Osiron\tThe X-Bit BBS\tPerth, WA\t4 Jun 11:04|2024-06-04T11:04:00+02:00",
                           "NETWORK Mallory!\tEvil BBS\tNowhere\t4 Jun 10:00|2024-06-04T10:00:00+02:00",
                           "NETWORK \u263A Smiley\t\u00DCnicode Board\tZ\u00FCrich, Switzerland\t4 Jun 06:00|"
                           "2024-06-04T06:00:00+02:00",
                           "NETWORK Quiet Type\tAttic BBS\tSomewhere\t3 Jun 21:15 their time|",
                       }));

    RunResult json = RunScript("json_flat.py", *bbs / "data.json");
    ASSERT_EQ(json.exitCode, 0) << json.err;
    std::vector<std::string> members;
    for (const std::string& line : SplitLines(json.out, "\n"))
        if (line.starts_with("network")) members.push_back(line);
    EXPECT_EQ(members, (std::vector<std::string>{
                           "network.calls=5",
                           "network.boards=5",
                           "network.callers[0].name=\"Kali the Destroyer of Worlds Who Waits\"",
                           "network.callers[0].board=\"Kali BBS\"",
                           "network.callers[0].location=\"Perth, Australia\"",
                           "network.callers[0].system=\"Linux\"",
                           "network.callers[0].address=\"kali.example:23\"",
                           "network.callers[0].time=\"2024-06-04T12:30:00+02:00\"",
                           "network.callers[0].zoneKnown=true",
                           "network.callers[1].name=\"Osiron\"",
                           "network.callers[1].board=\"The X-Bit BBS\"",
                           "network.callers[1].location=\"Perth, WA\"",
                           "network.callers[1].system=\"Mystic/Linux\"",
                           "network.callers[1].address=\"xbit.example:23\"",
                           "network.callers[1].time=\"2024-06-04T11:04:00+02:00\"",
                           "network.callers[1].zoneKnown=true",
                           "network.callers[2].name=\"Mallory!\"",
                           "network.callers[2].board=\"Evil BBS\"",
                           "network.callers[2].location=\"Nowhere\"",
                           "network.callers[2].system=\"Mystic\"",
                           "network.callers[2].address=\"evil.example\"",
                           "network.callers[2].time=\"2024-06-04T10:00:00+02:00\"",
                           "network.callers[2].zoneKnown=true",
                           "network.callers[3].name=\"\u263A Smiley\"",
                           "network.callers[3].board=\"\u00DCnicode Board\"",
                           "network.callers[3].location=\"Z\u00FCrich, Switzerland\"",
                           "network.callers[3].system=\"Synchronet\"",
                           "network.callers[3].address=\"uni.example\"",
                           "network.callers[3].time=\"2024-06-04T06:00:00+02:00\"",
                           "network.callers[3].zoneKnown=true",
                           "network.callers[4].name=\"Quiet Type\"",
                           "network.callers[4].board=\"Attic BBS\"",
                           "network.callers[4].location=\"Somewhere\"",
                           "network.callers[4].system=\"WWIV\"",
                           "network.callers[4].address=\"attic.example\"",
                           "network.callers[4].time=\"2024-06-03T21:15:00\"",
                           "network.callers[4].zoneKnown=false",
                       }));
    // A caller's connection, which the second form carries, goes nowhere.
    for (const char* file : {"page.html", "data.json", "txt/LASTNET.ASC", "txt/LASTNET.ANS", "txt/LASTNET.AVT"})
        EXPECT_EQ(ReadFile(*bbs / file).find("203.0.113"), std::string::npos) << file;
}

TEST(VardoNetwork, ShowsAsManyAsTheSettingsSay) {
    TakingPart part = Part();
    part.show = 2;
    auto bbs = Board(part);
    Toss((*bbs / "msgs/fsx_dat").string(), TheEcho());
    ASSERT_EQ(bbs->RunVardo(kShowEverything, InCentralEurope()).exitCode, 0);
    const std::vector<std::string> rows = AsciiRows(ReadFile(*bbs / "txt/LASTNET.ASC"));
    ASSERT_GE(rows.size(), 9u);
    EXPECT_TRUE(rows[4].starts_with("Kali the Destroyer of ")) << rows[4];
    EXPECT_TRUE(rows[5].starts_with("Osiron ")) << rows[5];
    EXPECT_EQ(rows[6], kRule);
    // The key only where a row needs it; the count of what was read.
    EXPECT_EQ(rows[7], "");
    EXPECT_EQ(rows[8], "              Network calls (5)            Boards            (5)");
    RunResult json = RunScript("json_flat.py", *bbs / "data.json");
    EXPECT_NE(json.out.find("network.callers[1].name=\"Osiron\"\n"), std::string::npos);
    EXPECT_EQ(json.out.find("network.callers[2]"), std::string::npos);
}

TEST(VardoNetwork, ABaseThatIsNotThereYetShowsNoCalls) {
    auto bbs = Board();
    RunResult run = bbs->RunVardo(kShowEverything, InCentralEurope());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("\u25A0 Network: 0 calls of 0 boards\n"), std::string::npos) << run.out;
    const std::vector<std::string> rows = AsciiRows(ReadFile(*bbs / "txt/LASTNET.ASC"));
    ASSERT_GE(rows.size(), 6u);
    EXPECT_EQ(rows[3], kRule);
    EXPECT_EQ(rows[4], kRule);
    EXPECT_NE(RunScript("page_table.py", *bbs / "page.html").out.find("NETWORK-NOTE No calls from the network yet.\n"),
              std::string::npos);
    RunResult json = RunScript("json_flat.py", *bbs / "data.json");
    EXPECT_NE(json.out.find("network.calls=0\nnetwork.boards=0\nnetwork.callers=[]\n"), std::string::npos) << json.out;
    // Reading made nothing.
    EXPECT_TRUE(fs::is_empty(*bbs / "msgs"));
}

// A board of the same calls without VARDO.INI, under the title its name gives.
std::unique_ptr<BbsFixture> Plain() {
    auto plain = std::make_unique<BbsFixture>(FixtureText("three"));
    SetLogTimes(*plain, UtcTime(2024, 6, 3, 22, 50), UtcTime(2024, 6, 4, 12, 30));
    return plain;
}

// Without the network read, or read with nothing to show it, every output
// is as it was before the network: no LASTNET, the page and the JSON the
// same as with the board's name as the title.
TEST(VardoNetwork, NotReadTheOutputsAreAsWithoutTheNetwork) {
    auto plain = Plain();
    const std::vector<std::string> web = {"--html", "page.html", "--json", "data.json"};
    std::vector<std::string> titled = web;
    titled.insert(titled.end(), {"--title", "The Cellar BBS"});
    ASSERT_EQ(plain->RunVardo(titled, InCentralEurope()).exitCode, 0);
    for (bool read : {false, true}) {
        SCOPED_TRACE(read ? "read, but nothing shows it" : "not read");
        auto bbs = Board(Part(read));
        Toss((*bbs / "msgs/fsx_dat").string(), TheEcho());
        RunResult run = bbs->RunVardo(read ? std::vector<std::string>{} : web, InCentralEurope());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out.find("Network"), std::string::npos) << run.out;
        for (const std::string& file : kBulletins) EXPECT_EQ(ReadFile(*bbs / file), ReadFile(*plain / file)) << file;
        for (const std::string& file : kNetworkBulletins) EXPECT_FALSE(fs::exists(*bbs / file)) << file;
        if (read) continue;
        EXPECT_EQ(ReadFile(*bbs / "page.html"), ReadFile(*plain / "page.html"));
        EXPECT_EQ(ReadFile(*bbs / "data.json"), ReadFile(*plain / "data.json"));
    }
}

struct DamagedCase {
    const char* name;
    std::function<void(const fs::path& msgs)> damage;
    int exitCode;
    std::string message;  // the first line on standard error
};

TEST(VardoNetwork, ABaseThatCannotBeReadIsNamedAndTheBulletinsAreWrittenAllTheSame) {
    const std::vector<DamagedCase> cases = {
        {"not a JAM base", [](const fs::path& msgs) { WriteFile(msgs / "fsx_dat.jhr", std::string(1500, 'x')); }, 76,
         "InterBBS: The message base file msgs/fsx_dat.jhr is not the header of a JAM message base"},
        {"a directory", [](const fs::path& msgs) { fs::create_directory(msgs / "fsx_dat.jhr"); }, 5,
         "InterBBS: cannot read the network's callers from msgs/fsx_dat.jhr: Is a directory"},
    };
    auto plain = Plain();
    ASSERT_EQ(plain->RunVardo({"--title", "The Cellar BBS"}, InCentralEurope()).exitCode, 0);
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto bbs = Board();
        c.damage(*bbs / "msgs");
        for (const std::string& file : kNetworkBulletins) WriteFile(*bbs / file, "the last one shown");
        const DirSnapshot msgs = Snapshot(*bbs / "msgs");
        RunResult run = bbs->RunVardo(kShowEverything, InCentralEurope());
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
        EXPECT_EQ(run.err, c.message + "\nNothing of the network is shown this time; the network bulletins are left as they were.\n");
        EXPECT_EQ(run.out.find("Processing successful"), std::string::npos);
        for (const std::string& file : kBulletins) EXPECT_EQ(ReadFile(*bbs / file), ReadFile(*plain / file)) << file;
        for (const std::string& file : kNetworkBulletins) EXPECT_EQ(ReadFile(*bbs / file), "the last one shown") << file;
        EXPECT_NE(RunScript("page_table.py", *bbs / "page.html").out.find(
                      "NETWORK-NOTE The network's callers could not be read this time.\n"),
                  std::string::npos);
        EXPECT_NE(RunScript("json_flat.py", *bbs / "data.json").out.find("\nnetwork=null\n"), std::string::npos);
        EXPECT_EQ(Snapshot(*bbs / "msgs"), msgs);
    }
}

TEST(VardoNetwork, TheNetworksBulletinsNeedTheNetworkRead) {
    // On the command line: a usage error before anything is done.
    TakingPart part = Part(false);
    auto bbs = Board(part);
    RunResult run = bbs->RunVardo({"--network-bulletin"});
    EXPECT_EQ(run.exitCode, 64);
    EXPECT_EQ(run.err, "vardo: --network-bulletin needs read = yes and area in [interbbs] of VARDO.INI\n");
    EXPECT_FALSE(fs::exists(*bbs / "txt/LASTCALL.ASC"));
    // In VARDO.INI: the line that asks for them.
    part.more = "[vardo]\nnetwork-bulletin = yes\n";
    WriteFile(*bbs / "VARDO.INI", NetworkIni(part));
    run = bbs->RunVardo();
    EXPECT_EQ(run.exitCode, 78);
    EXPECT_EQ(run.err, "vardo: VARDO.INI, line 12: network-bulletin needs read = yes and area in [interbbs]\n");
    EXPECT_FALSE(fs::exists(*bbs / "txt/LASTCALL.ASC"));
    // In [vardo], with the network read, they are written.
    part.read = true;
    WriteFile(*bbs / "VARDO.INI", NetworkIni(part));
    run = bbs->RunVardo();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    for (const std::string& file : kNetworkBulletins) EXPECT_TRUE(fs::exists(*bbs / file)) << file;
}

}  // namespace
}  // namespace vd::test
