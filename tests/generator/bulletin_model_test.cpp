// The model of a bulletin and the writers that draw it, in memory: the
// ANSI bytes show a terminal the model's cells in their slots' colours,
// and a table that is not of caller lines goes through the same writers.
#include <gtest/gtest.h>

#include "generator/bulletin_layout.h"
#include "generator/bulletin_paint.h"
#include "generator/bulletin_writers.h"
#include "generator/last_callers.h"
#include "generator/network_bulletin.h"
#include "platform/cp437.h"
#include "tests/generator/ansi_screen.h"
#include "tests/generator/board_in_memory.h"
#include "tests/generator/web_pages.h"
#include "tests/support/bbs_fixture.h"

namespace vd {
namespace {

using test::RenderAnsiScreen;
using test::ScreenCell;
using test::ScreenRows;

// "text@colour" for each cell written, "." for one passed over.
std::vector<std::string> Shown(const std::vector<ScreenCell>& row) {
    std::vector<std::string> cells;
    for (const ScreenCell& cell : row) {
        if (cell.colour == ScreenCell::kUnpainted) {
            cells.push_back(".");
            continue;
        }
        std::string text;
        AppendUtf8(text, cell.ch);
        cells.push_back(text + "@" + std::to_string(cell.colour));
    }
    return cells;
}

// The same for text the model puts in slot.
void Expect(std::vector<std::string>& cells, std::string_view cp437, size_t slot, const BulletinModel& m) {
    for (char c : cp437) {
        std::string text;
        AppendUtf8(text, Cp437ToUnicode(static_cast<uint8_t>(c)));
        cells.push_back(text + "@" + std::to_string(m.colours[slot - 1] & 0x0F));
    }
}

// What a terminal must show of the model's title line, heading, rules and
// rows: each cell's text, character by character, in its slot's colour.
void ExpectTheModelOnScreen(const BulletinModel& m) {
    const ScreenRows screen = RenderAnsiScreen(ComposeAnsiBulletin(m));
    ASSERT_GE(screen.size(), 4 + m.rows.size() + 1);

    // 18 columns passed over and a blank in the colour a terminal starts in.
    std::vector<std::string> title(18, ".");
    title.push_back(" @7");
    Expect(title, "\xFE", 12, m);
    Expect(title, m.title, 1, m);
    Expect(title, "\xFE", 12, m);
    EXPECT_EQ(Shown(screen[0]), title);
    EXPECT_TRUE(screen[1].empty());

    std::vector<std::string> heading, rule;
    Expect(heading, m.columnTitles, 2, m);
    Expect(rule, std::string(79, '\xC4'), 3, m);
    EXPECT_EQ(Shown(screen[2]), heading);
    EXPECT_EQ(Shown(screen[3]), rule);
    for (size_t r = 0; r < m.rows.size(); ++r) {
        std::vector<std::string> row;
        for (const BulletinCell& cell : m.rows[r]) Expect(row, cell.text, cell.slot, m);
        EXPECT_EQ(Shown(screen[4 + r]), row) << "row " << r + 1;
    }
    EXPECT_EQ(Shown(screen[4 + m.rows.size()]), rule);
}

TEST(AnsiScreen, ShowsTheCellsOfTheLastCallersModel) {
    struct Case {
        std::string name, description;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"three", test::FixtureText("three"), {}},
        {"colours", test::FixtureText("colours"), {"-A", "-Q"}},
        {"edges", test::FixtureText("edges"), {}},
        {"hostile", test::HostileBbs(), {"-a"}},
        {"repeats", test::FixtureText("repeats"), {"--collapse", "15"}},
        {"newest_200", test::GeneratedDescription(120, 130, 200), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::InMemoryRun run = test::MakeRun(c.description, c.args);
        const LastCallers callers = BuildLastCallers(run.board, run.config, run.options, run.switches, {run.switches.useAliases});
        ASSERT_EQ(callers.bulletin.rows.size(), callers.calls.size());
        EXPECT_FALSE(callers.bulletin.rows.empty());
        ExpectTheModelOnScreen(callers.bulletin);
    }
}

// The network's callers: their cells in the board's colours, whatever
// their texts hold.
TEST(AnsiScreen, ShowsTheCellsOfTheNetworksModel) {
    const test::InMemoryRun run = test::MakeRun(test::FixtureText("three"), {"--title", "The Cellar BBS"});
    NetworkReading reading;
    reading.calls = 7;
    reading.boards = 3;
    auto caller = [&](std::string alias, std::string board, std::string location, bool zoneKnown, LocalTime when) {
        reading.callers.push_back({std::move(alias), std::move(board), std::move(location), "Mystic", "x.example", zoneKnown, when});
    };
    caller("Osiron", "The X-Bit BBS", "Perth, WA", true, {2024, 6, 4, 2, 19, 4, 0, 7200});
    caller(std::string(60, 'W'), std::string(60, 'B'), std::string(60, 'L'), false, {2024, 12, 31, 2, 23, 59, 0, 0});
    caller("\u263A \u2603 \u00C5sa", "", "", true, {2024, 1, 1, 1, 0, 0, 0, 3600});
    const BulletinModel m = BuildNetworkBulletin(reading, run.config, run.options);
    ASSERT_EQ(m.rows.size(), 3u);
    for (const BulletinRow& row : m.rows) {
        size_t columns = 0;
        for (const BulletinCell& cell : row) columns += cell.text.size();
        EXPECT_EQ(columns, 79u);
    }
    // The glyph for 01 and the snowman, which CP437 lacks, both as "?".
    EXPECT_EQ(m.rows[2][0].text, "? ? \x8F" "sa" + std::string(16, ' '));
    ExpectTheModelOnScreen(m);
}

// A table of another kind: the busiest hours as bars of block characters.
// Rows begin in other slots than the callers' colour, and one in the slot
// the row before ended in; there is no key and no statistics.
BulletinModel BusiestHours() {
    BulletinModel m;
    m.title = TitleText("Busiest hours");
    m.columnTitles = "Hour   Calls";
    m.rows = {
        {{"20:00  ", 9}, {std::string(12, '\xDB'), 6, true}, {" 14", 11}},
        {{"21:00  ", 9}, {std::string(5, '\xDC'), 6, true}, {"  5", 11}},
        {{"Total  ", 4}, {"19", 11}},
        {{"of 23", 11}},
    };
    m.colours = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    return m;
}

std::string Code(int slot) { return std::string{'\x16', '\x01', static_cast<char>(slot)}; }

TEST(SecondModel, GoesThroughThePlainWriterAsItsRowsSay) {
    const BulletinModel m = BusiestHours();
    const std::string title = "\xFE" + m.title + "\xFE";
    EXPECT_EQ(ComposeAsciiBulletin(m), "\x0c" + std::string(18, ' ') + title + "\r\n\r\nHour   Calls\r\n" +
                                           std::string(79, '\xC4') + "\r\n20:00  " + std::string(12, '\xDB') +
                                           " 14\r\n21:00  " + std::string(5, '\xDC') + "  5\r\nTotal  19\r\nof 23\r\n" +
                                           std::string(79, '\xC4') + "\r\n\r\n[ENTER]\x01");
    // The same rows for a Unix screen, in UTF-8, without the form feed and the prompt.
    EXPECT_EQ(ComposeUtf8TextBulletin(m), std::string(18, ' ') + Cp437ToUtf8(title) + "\n\nHour   Calls\n" +
                                              Cp437ToUtf8(std::string(79, '\xC4')) + "\n20:00  " +
                                              Cp437ToUtf8(std::string(12, '\xDB')) + " 14\n21:00  " +
                                              Cp437ToUtf8(std::string(5, '\xDC')) + "  5\nTotal  19\nof 23\n" +
                                              Cp437ToUtf8(std::string(79, '\xC4')) + "\n");
}

// Charts that draw their own axis go without the rules and the heading:
// the rows follow the empty line under the title, and the prompt the
// empty line under them.
TEST(SecondModel, WithoutRulesOrHeadingGoesFromTheTitleStraightToItsRows) {
    BulletinModel m = BusiestHours();
    m.columnTitles.clear();
    m.rules = false;
    const std::string title = "\xFE" + m.title + "\xFE";
    EXPECT_EQ(ComposeAsciiBulletin(m), "\x0c" + std::string(18, ' ') + title + "\r\n\r\n20:00  " + std::string(12, '\xDB') +
                                           " 14\r\n21:00  " + std::string(5, '\xDC') + "  5\r\nTotal  19\r\nof 23\r\n\r\n[ENTER]\x01");
    // In colour, the first row writes its own code: no rule set the slot.
    EXPECT_NE(ComposeAvatarBulletin(m).find("\xFE\r\n\r\n" + Code(9) + "20:00  "), std::string::npos);
}

TEST(SecondModel, AvatarRepeatsItsBarsAndColoursEveryCell) {
    const BulletinModel m = BusiestHours();
    const std::string rule = Code(3) + "\x19\xC4\x4F";
    EXPECT_EQ(ComposeAvatarBulletin(m),
              "\x0c\x19 \x12" + Code(12) + "\xFE " + Code(1) + m.title.substr(1) + Code(12) + "\xFE\r\n\r\n" + Code(2) +
                  "Hour   Calls\r\n" + rule + Code(4) + "\r\n" +
                  // A row that begins in another slot than the one in force writes its code.
                  Code(9) + "20:00  " + Code(6) + "\x19\xDB\x0C" + Code(11) + " 14\r\n" +
                  Code(9) + "21:00  " + Code(6) + "\x19\xDC\x05" + Code(11) + "  5\r\n" +
                  Code(4) + "Total  " + Code(11) + "19\r\n" +
                  // ... and one that begins in it does not.
                  "of 23\r\n" + rule + "\r\n\r\n" + Code(1) + "[ENTER]\x01");
}

TEST(SecondModel, AnsiShowsItsCells) { ExpectTheModelOnScreen(BusiestHours()); }

TEST(SecondModel, TheTerminalPageShowsItsCellsInTheirColours) {
    const std::string page = ComposeHtmlTerminal(BusiestHours(), {"Busiest hours", ""});
    EXPECT_NE(page.find("<title>Busiest hours</title>"), std::string::npos);
    EXPECT_NE(page.find("\n<span class=\"c9\">20:00  </span><span class=\"c6\">" + Cp437ToUtf8(std::string(12, '\xDB')) +
                        "</span><span class=\"c11\"> 14</span>\n"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("\n<span class=\"c4\">Total  </span><span class=\"c11\">19</span>\n"
                        "<span class=\"c11\">of 23</span>\n"),
              std::string::npos)
        << page;
    // The last row is the rule: no key, no statistics, no prompt.
    EXPECT_NE(page.find("<span class=\"c3\">" + Cp437ToUtf8(std::string(79, '\xC4')) + "</span></pre>"),
              std::string::npos);
}

// A long run is cut into repeat codes of at most 255 characters, as the
// count is one byte.
TEST(SecondModel, AvatarRunsLongerThanACountByteHolds) {
    BulletinModel m = BusiestHours();
    m.rows = {{{std::string(300, '\xDB'), 4, true}}};
    const std::string avt = ComposeAvatarBulletin(m);
    EXPECT_NE(avt.find(Code(4) + "\r\n\x19\xDB\xFF\x19\xDB\x2D\r\n"), std::string::npos);
}

}  // namespace
}  // namespace vd
