// The pieces of a bulletin, checked against bytes worked out by hand.
#include <gtest/gtest.h>

#include "generator/bulletin_layout.h"
#include "generator/bulletin_writers.h"
#include "generator/caller_line.h"
#include "generator/colour_codes.h"
#include "generator/last_callers.h"

namespace vd {
namespace {

// Checks the text and bytes of the last-callers bulletin from the smallest piece up: a caller
// line, the decoding and encoding of a log record, the choice of slots, the colour codes, then
// whole plain, ANSI and AVATAR bulletins. Most expected values are literals, so a moved column or
// byte fails by itself. Records come from Call(), which takes times as hour and minute digits (905
// is 09:05) and a baud of 16 bits. The bulletin tests share a fixture whose board and settings
// pass through BuildLastCallers() to one of the three writers.
CallLogRecord Call(std::string name, std::string location, uint8_t node, uint16_t baud, uint16_t on, uint16_t off,
                   uint8_t activity, std::string alias = "alias") {
    CallLogRecord r;
    r.Name = ShortString<35>(name);
    r.Alias = ShortString<35>(alias);
    r.Location = ShortString<25>(location);
    r.Node = node;
    r.Baud = baud;
    r.LogonTime = on;
    r.LogoffTime = off;
    r.Activity = activity;
    return r;
}

TEST(CallerLine, Columns) {
    struct Case {
        CallLogRecord record;
        bool aliases;
        std::string line;
    };
    // Activity bits are read from the lowest up as NUDRSOCP: 0x11 sets bits 0 and 4, giving
    // N---S---, and 0x06 gives -UD-----. Times show four digits at most and are not checked as
    // clock times, so 12345 becomes 12:34 and 1375 becomes 13:75. Names are cut to 22 characters
    // and places to 21, which keeps a blank before the next column. Control bytes become question
    // marks, one for one, so the widths hold.
    const Case cases[] = {
        {Call("Ann", "Oslo", 1, 2400, 905, 1375, 0x11), false,
         "Ann                    Oslo                  1     2400   N---S---  09:05-13:75"},
        {Call("Ann", "Oslo", 255, 0, 0, 5, 0xFF), false,
         "Ann                    Oslo                  255   Local  NUDRSOCP  00:00-00:05"},
        {Call("Ann", "Oslo", 0, 65535, 12345, 10000, 0), true,
         "alias                  Oslo                  0     65535  --------  12:34-10:00"},
        {Call("", "", 9, 300, 2359, 1, 0x80), false,
         "                                             9     300    -------P  23:59-00:01"},
        {Call("Twentythree Characters!", "Twentytwo Characters!!", 10, 9600, 1200, 1300, 0x06), false,
         "Twentythree Characters Twentytwo Characters! 10    9600   -UD-----  12:00-13:00"},
        {Call("Esc\x1b[31mRed\x7f", "Tab\there\x0c", 1, 1, 1, 1, 0), false,
         "Esc?[31mRed?           Tab?here?             1     1      --------  00:01-00:01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string line = BuildCallerLine(c.record, c.aliases);
        EXPECT_EQ(line.size(), CallerLine::kLength);
        EXPECT_EQ(line, c.line);
    }
}

// The web outputs' columns: the ones left out close up, the heading with
// them; with every column the line and the heading are the bulletins'.
TEST(CallerLine, ColumnsLeftOutCloseUp) {
    const CallLogRecord r = Call("Twentythree Characters!", "Oslo", 255, 0, 905, 1375, 0x11);
    struct Case {
        CallerColumns columns;
        std::string line, heading;
    };
    const Case cases[] = {
        {{}, "Twentythree Characters Oslo                  255   Local  N---S---  09:05-13:75",
         "Name                   Location              Node  Baud   Did what  Log on/off"},
        {{.useAliases = true, .location = false}, "alias                  255   Local  N---S---  09:05-13:75",
         "Name                   Node  Baud   Did what  Log on/off"},
        {{.node = false}, "Twentythree Characters Oslo                  Local  N---S---  09:05-13:75",
         "Name                   Location              Baud   Did what  Log on/off"},
        {{.location = false, .node = false, .baud = false}, "Twentythree Characters N---S---  09:05-13:75",
         "Name                   Did what  Log on/off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(BuildCallerLine(r, c.columns), c.line);
        EXPECT_EQ(ColumnTitles(c.columns), c.heading);
        // The activity letters and times take the last 21 columns: 8 letters, 2 blanks and 11 for
        // the times. DataEnd() is what lies before them: 58 with every column, 36 without the 22
        // of the location, 52 without the 6 of the node.
        EXPECT_EQ(c.line.size(), c.columns.DataEnd() + 21);
        const BulletinRow row = CallerRow(c.line, c.columns.DataEnd());
        // One cell for the data columns, one for each of the eight letters and one for the times,
        // which keeps its two leading blanks. The test must stop here on a wrong count, since
        // row[9] is read below.
        ASSERT_EQ(row.size(), 10u);
        EXPECT_EQ(row[0].text, c.line.substr(0, c.columns.DataEnd()));
        EXPECT_EQ(row[1].text, "N");
        // Bit 1 of 0x11 is clear, so the second letter is a dash, and a dash takes colour slot 5.
        EXPECT_EQ(row[2].slot, 5u);
        EXPECT_EQ(row[9].text, "  09:05-13:75");
    }
    EXPECT_EQ(CallerColumns{}.DataEnd(), CallerLine::kDataEnd);
}

// The page and the JSON show a caller's texts whole.
TEST(CallerLine, CellsHoldTheWholeNameAndPlace) {
    // Both texts fill their fields, 35 and 25 characters, where the line would cut them to 22 and
    // 21. The control byte is replaced here as well.
    const CallerCells cells = BuildCallerCells(Call(std::string(35, 'N'), std::string(24, 'L') + "\x07", 1, 1, 1, 1, 0), false);
    EXPECT_EQ(cells.name, std::string(35, 'N'));
    EXPECT_EQ(cells.location, std::string(24, 'L') + "?");
}

TEST(CallerLine, DamagedLengthBytesNeverReachPastTheField) {
    // The filler is a printable letter, so a text read too far would come out longer instead of
    // ending early. The length 36 is just one past the 35 the alias can hold; 255 and 200 are far
    // beyond their fields.
    std::vector<uint8_t> bytes(CallLogRecord::kSize, 'x');
    bytes[CallLogRecord::kNameAt] = 255;
    bytes[CallLogRecord::kAliasAt] = 36;
    bytes[CallLogRecord::kLocationAt] = 200;
    CallLogRecord r = CallLogRecord::Decode(bytes);
    EXPECT_EQ(r.Name.text.size(), 35u);
    EXPECT_EQ(r.Alias.text.size(), 35u);
    EXPECT_EQ(r.Location.text, std::string(25, 'x'));
    EXPECT_EQ(BuildCallerLine(r, false).substr(0, 45), std::string(22, 'x') + " " + std::string(21, 'x') + " ");
}

// The 32-bit baud of the later host releases fits the same 7-column cell.
TEST(CallerLine, WideBaudKeepsEveryColumn) {
    // Six digits and a blank fill the cell, so anything above 999999 is shown as 999999 and
    // anything negative as a question mark.
    const std::pair<int32_t, const char*> cases[] = {
        {0, "Local  "},      {300, "300    "},     {65535, "65535  "},   {115200, "115200 "},
        {999999, "999999 "}, {1000000, "999999 "}, {INT32_MAX, "999999 "}, {-1, "?      "},
        {INT32_MIN, "?      "},
    };
    for (const auto& [baud, cell] : cases) {
        CallLogRecord r = Call("Ann", "Oslo", 1, 0, 905, 1010, 0x0B);
        // Set after Call(), whose baud parameter has only 16 bits and would cut 115200 down.
        r.Baud = baud;
        std::string line = BuildCallerLine(r, false);
        ASSERT_EQ(line.size(), CallerLine::kLength) << baud;
        EXPECT_EQ(line.substr(51, 7), cell) << baud;
        EXPECT_EQ(line.substr(58), "NU-R----  09:05-10:10") << baud;
    }
}

// A record of each layout with every field set, so a field read one byte
// off shows.
TEST(CallLogRecord, EachReleaseHasItsFieldsAtItsOffsets) {
    // The two layouts agree up to offset 99: the node, then three texts, each a length byte with
    // 35, 35 and 25 characters. The older tail has 7 bytes and ends the record at 106. The later
    // one has a baud of four bytes, so its fields end at 108 and 20 spare bytes follow.
    std::vector<uint8_t> old(106, 0), later(128, 0xEE);
    for (auto* bytes : {&old, &later}) {
        (*bytes)[0] = 7;
        (*bytes)[1] = 3;
        std::copy_n("Ann", 3, bytes->begin() + 2);
        (*bytes)[37] = 2;
        std::copy_n("Bo", 2, bytes->begin() + 38);
        (*bytes)[73] = 4;
        std::copy_n("Oslo", 4, bytes->begin() + 74);
    }
    // Numbers are stored low byte first: 0x60, 0x09 is 0x0960, which is 2400.
    const uint8_t oldTail[] = {0x60, 0x09, 0x89, 0x03, 0xF2, 0x03, 0x0B};                  // 2400, 905, 1010, NU-R
    const uint8_t laterTail[] = {0x00, 0xC2, 0x01, 0x00, 0x89, 0x03, 0xF2, 0x03, 0x0B};    // 115200, 905, 1010, NU-R
    std::copy(std::begin(oldTail), std::end(oldTail), old.begin() + 99);
    std::copy(std::begin(laterTail), std::end(laterTail), later.begin() + 99);

    CallLogRecord a = CallLogRecord::Decode(old);
    CallLogRecord b = CallLogRecord::Decode(later, CallLogRecord::kLayout148);
    for (const CallLogRecord* r : {&a, &b}) {
        EXPECT_EQ(r->Node, 7);
        EXPECT_EQ(r->Name.text, "Ann");
        EXPECT_EQ(r->Alias.text, "Bo");
        EXPECT_EQ(r->Location.text, "Oslo");
        EXPECT_EQ(r->LogonTime, 905);
        EXPECT_EQ(r->LogoffTime, 1010);
        EXPECT_EQ(r->Activity, 0x0B);
    }
    EXPECT_EQ(a.Baud, 2400);
    EXPECT_EQ(b.Baud, 115200);

    // Written back, every field lands where it was; the spare bytes are left alone.
    std::vector<uint8_t> again(128, 0xEE);
    // The 0xEE filler also lies behind the short texts inside their fields, so the comparison
    // fails if encoding clears the unused part of a text.
    b.EncodeInto(again, CallLogRecord::kLayout148);
    EXPECT_EQ(again, later);
    std::vector<uint8_t> oldAgain(106, 0);
    a.EncodeInto(oldAgain);
    EXPECT_EQ(oldAgain, old);
}

TEST(ShownSlots, NewestFirstAndAtMostMaxCallers) {
    struct Case {
        int lines, max;
        std::vector<size_t> slots;
    };
    // Slots count from 1 and the highest is the newest. With 25 lines and 10 to show, the list
    // runs from 25 down to 16; fewer lines than the maximum give them all.
    const Case cases[] = {
        {0, 0, {}}, {3, 3, {3, 2, 1}}, {3, 10, {3, 2, 1}}, {25, 10, {25, 24, 23, 22, 21, 20, 19, 18, 17, 16}},
        {5, 0, {}}, {1, 1, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lines << " lines, " << c.max << " to show");
        EXPECT_EQ(ShownSlots(c.lines, c.max), c.slots);
    }
}

TEST(ColourCodes, AnsiAndAvatarForEachColour) {
    // Bit 3 of the colour selects bright, and the low three bits are reordered because ANSI swaps
    // red and blue: 11 is 8 + 3, so bright, and 3 becomes 6, hence 1;36.
    EXPECT_EQ(AnsiColour(11), "\x1b[1;36m");
    EXPECT_EQ(AnsiColour(8), "\x1b[1;30m");
    EXPECT_EQ(AnsiColour(1), "\x1b[0;34m");
    EXPECT_EQ(AnsiColour(6), "\x1b[0;33m");
    EXPECT_EQ(AnsiColour(0), "\x1b[0;30m");
    EXPECT_EQ(AnsiColour(27), AnsiColour(11)) << "a number above 15 uses its low four bits";
    for (int c = 0; c < 256; ++c) {
        std::string seq = AnsiColour(static_cast<uint8_t>(c));
        ASSERT_EQ(seq.size(), 7u);
        EXPECT_EQ(seq.substr(0, 2), "\x1b[");
        EXPECT_EQ(seq.back(), 'm');
    }
    ColourCodes codes = BuildColourStrings({11, 2, 3, 4, 5, 6, 7, 8, 9, 10, 200, 0});
    EXPECT_EQ(codes.SlotAnsi(1), "\x1b[1;36m");
    EXPECT_EQ(codes.AvatarSlotCode(1), std::string("\x16\x01\x0b"));
    EXPECT_EQ(codes.AvatarSlotCode(11), std::string("\x16\x01\xc8")) << "AVATAR writes the number unchanged";
    // The length is given because the colour byte is zero, which would otherwise end the literal
    // after two bytes.
    EXPECT_EQ(codes.AvatarSlotCode(12), std::string("\x16\x01\x00", 3));
}

// A board with one call and settings in which slot n has colour n, so a colour code in the output
// names the slot it came from.
class Composed : public testing::Test {
protected:
    Composed() {
        board.calls.Offer(Call("Ann", "Oslo", 1, 2400, 905, 1010, 0x11), CallDay::Today);
        board.calls.Settle();
        board.stats.TodayCalls = 1;
        board.stats.YesterdayCalls = 0;
        // The lowest 32-bit number, eleven characters wide, tests the padding between the
        // statistics at its tightest.
        board.stats.TotalCalls = -2147483647 - 1;
        board.stats.MessagesPosted = 7;
        config.MaxCallers = 10;
        config.Colours = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    }
    // Builds the model afresh on each call; quick mode leaves the statistics out.
    BulletinModel Data(bool quick) { return BuildLastCallers(board, config, {}, {.quickMode = quick}, {}).bulletin; }

    Board board;
    ConfigRecord config;
};

TEST_F(Composed, PlainTitleStatisticsAndEnd) {
    std::string asc = ComposeAsciiBulletin(Data(false));
    // The lengths added up are the form feed, 18 blanks, the square, the 43 characters of the
    // title with its outer blanks, the second square and the line end.
    EXPECT_EQ(asc.substr(0, 1 + 18 + 1 + 43 + 1 + 2),
              "\x0c" + std::string(18, ' ') + "\xfe Vardo 0.40 - Last callers for Ezycom 1.02 \xfe\r\n");
    // The right label starts 29 columns after the left one whatever the number: 14 for the label,
    // 3 for (1) and 12 blanks here, 14 + 13 + 2 in the next line.
    EXPECT_NE(asc.find("\r\n              Today's calls (1)            Yesterday's calls (0)\r\n"), std::string::npos);
    EXPECT_NE(asc.find("\r\n              Total calls   (-2147483648)  Messages posted   (7)\r\n"), std::string::npos);
    EXPECT_EQ(asc.substr(asc.size() - 12), "\r\n\r\n[ENTER]\x01");
    EXPECT_EQ(ComposeAsciiBulletin(Data(true)).find("Total calls"), std::string::npos);
}

TEST_F(Composed, AnsiCallerLineColoursEveryActivityLetter) {
    std::string ans = ComposeAnsiBulletin(Data(true));
    const std::string s4 = "\x1b[0;31m", s5 = "\x1b[0;35m", s6 = "\x1b[0;33m";
    std::string expected = "Ann                    Oslo                  1     2400   " + s6 + "N" + s5 + "-" + s5 + "-" + s5 +
                           "-" + s6 + "S" + s5 + "-" + s5 + "-" + s5 + "-" + s4 + "  09:05-10:10\r\n";
    // The data columns carry no code of their own: they are drawn in slot 4, set before the line
    // end above them.
    EXPECT_NE(ans.find(s4 + "\r\n" + expected), std::string::npos);
    EXPECT_EQ(ans.substr(0, 4 + 6), "\x1b[2J\x1b[18C ");
    // 1 is one character wide: twelve columns to the right label.
    EXPECT_NE(ans.find("\x1b[14C\x1b[1;34mToday's calls \x1b[1;32m(\x1b[1;36m1\x1b[1;32m)\x1b[12C\x1b[1;34mYesterday's calls "),
              std::string::npos);
    EXPECT_EQ(ans.substr(ans.size() - 15), "\x1b[0;34m[ENTER]\x01");
}

TEST_F(Composed, AvatarRepeatsRunsAndRules) {
    std::string avt = ComposeAvatarBulletin(Data(false));
    // An AVATAR run is 0x19, the character and a count, so 0x12 stands for the 18 blanks before
    // the title. The rule below repeats its character 0x4f times, 79, as wide as a caller line.
    EXPECT_EQ(avt.substr(0, 4), std::string("\x0c\x19 \x12"));
    EXPECT_NE(avt.find(std::string("\x16\x01\x03\x19\xc4\x4f\x16\x01\x04\r\n")), std::string::npos) << "upper rule";
    // -2147483648 is eleven characters: two blanks to the right label.
    EXPECT_NE(avt.find(std::string("\x16\x01\x0a)\x19 \x02\x16\x01\x09Messages posted   ")), std::string::npos);
}

}  // namespace
}  // namespace vd
