// The history in a run's outputs, composed in memory: the history bulletin
// (HISTORY.ASC, .ANS and .AVT) a screen of 24 rows of 80 columns in the
// last callers' look, the ANSI form showing every cell of its model in its
// slot's colour; the page's History section under the statistics and the
// JSON's "history" member; and, while there is no history to show, none
// of them, with the history bulletin's files left as they are.
#include <gtest/gtest.h>

#include <algorithm>

#include "generator/bulletin_writers.h"
#include "generator/compose.h"
#include "generator/history/history_bulletin.h"
#include "platform/cp437.h"
#include "tests/generator/ansi_screen.h"
#include "tests/generator/board_in_memory.h"
#include "tests/generator/web_pages.h"
#include "tests/support/bbs_fixture.h"

namespace vd::test {
namespace {

using std::chrono::days;

CallDate Date(int y, unsigned m, unsigned d) { return CallDate{std::chrono::year{y} / m / d}; }

// The thirty days up to Tuesday 4 June 2024 of a board with a year of
// history, its hours and ten callers.
HistorySeries Month() {
    HistorySeries s;
    s.anchor = Date(2024, 6, 4);
    s.start = Date(2023, 1, 1);
    for (int d = 29; d >= 0; --d) s.perDay.push_back({s.anchor - days{d}, (d * 7) % 13});
    for (int m = 11; m >= 0; --m) {
        const CallMonth month = std::chrono::year{2024} / std::chrono::June - std::chrono::months{m};
        s.perMonth.push_back({month, 100 + m * 10});
        s.newUsers.push_back({month, m % 4});
    }
    s.hourDays = 90;
    for (size_t h = 0; h < 24; ++h) s.logonsByHour[h] = static_cast<int64_t>((h * 5) % 17);
    for (int k = 0; k < 10; ++k)
        s.topCallers.push_back({Utf8ToCp437("Caller Åsheim " + std::to_string(k + 1)), "Alias " + std::to_string(k + 1), 40 - k});
    return s;
}

const std::vector<std::string> kHistoryOutputs = {"--history", "--history-bulletin", "--html", "page.html", "--json", "data.json"};

InMemoryRun WithHistory(std::vector<std::string> args, std::optional<HistorySeries> series) {
    args.insert(args.end(), kHistoryOutputs.begin(), kHistoryOutputs.end());
    InMemoryRun run = MakeRun(FixtureText("three"), args);
    run.board.historySeries = std::move(series);
    return run;
}

const Output& Find(const std::vector<Output>& outputs, const std::string& name) {
    const auto found = std::find_if(outputs.begin(), outputs.end(), [&](const Output& o) { return o.file.name.ends_with(name); });
    if (found == outputs.end()) throw std::runtime_error("no output " + name);
    return *found;
}

TEST(HistoryBulletin, GoesBesideTheLastCallersBulletinsInTheirDirectories) {
    const InMemoryRun run = WithHistory({}, Month());
    const std::vector<Output> outputs = Compose(run.board, run.config, run.options, run.switches, run.now);
    std::vector<std::string> names;
    for (const Output& output : outputs) names.push_back(output.file.name);
    EXPECT_EQ(names, (std::vector<std::string>{"txt\\LASTCALL.ASC", "txt\\LASTCALL.ANS", "txt\\LASTCALL.AVT", "txt\\HISTORY.ASC",
                                               "txt\\HISTORY.ANS", "txt\\HISTORY.AVT", "page.html", "data.json"}));
    // The last callers' bulletins are the same with the history or without.
    const InMemoryRun plain = MakeRun(FixtureText("three"));
    const std::vector<Output> without = Compose(plain.board, plain.config, plain.options, plain.switches, plain.now);
    for (size_t k = 0; k < 3; ++k) EXPECT_EQ(outputs[k].bytes, without[k].bytes) << names[k];
}

TEST(HistoryBulletin, FillsAScreenOfTwentyFourRowsInTheLastCallersLook) {
    const InMemoryRun run = WithHistory({}, Month());
    const std::vector<Output> outputs = Compose(run.board, run.config, run.options, run.switches, run.now);

    const std::string asc = Find(outputs, "HISTORY.ASC").bytes;
    ASSERT_TRUE(asc.starts_with("\x0C"));
    ASSERT_TRUE(asc.ends_with("\r\n\r\n[ENTER]\x01"));
    const std::vector<std::string> rows = AsciiRows(asc);
    ASSERT_EQ(rows.size(), 24u) << asc;
    EXPECT_EQ(rows[0], std::string(18, ' ') + "■ Vardo 0.40 - Call history for Ezycom 1.02 ■");
    EXPECT_EQ(rows[1], "");
    EXPECT_EQ(rows[2], "Calls per day, the last 30 days                                       172 calls");
    EXPECT_EQ(rows[11].substr(0, 13), "Busiest hours");
    EXPECT_EQ(Cp437ToUtf8(Utf8ToCp437(rows[12]).substr(40)), " 1. Caller Åsheim 1                  40");
    EXPECT_EQ(rows[22], "");
    EXPECT_EQ(rows[23], "[ENTER]");
    for (const std::string& row : rows) EXPECT_LE(Utf8ToCp437(row).size(), 79u) << row;

    // AVATAR: the same rows, its bars as repeat codes.
    const std::string avt = Find(outputs, "HISTORY.AVT").bytes;
    EXPECT_EQ(std::count(avt.begin(), avt.end(), '\n'), 23);
    EXPECT_NE(avt.find("\x19\xDB\x14"), std::string::npos) << "the busiest hour's bar of 20 blocks";
    EXPECT_TRUE(avt.ends_with("[ENTER]\x01"));
}

// What a terminal shows of the history bulletin: the title line, an empty
// line, then each row of the model, cell by cell in its slot's colour, an
// empty line and the prompt, no row wider than the screen.
TEST(HistoryBulletin, ShowsATerminalEveryCellOfItsModelInItsSlotsColour) {
    for (const bool aliases : {false, true}) {
        const InMemoryRun run = WithHistory({"--title", "The Cellar BBS", "-A"}, Month());
        VardoSwitches switches = run.switches;
        switches.useAliases = aliases;
        const BulletinModel m = BuildHistoryBulletin(*run.board.historySeries, run.config, run.options, switches);
        EXPECT_FALSE(m.rules);
        EXPECT_EQ(m.rows.size(), 20u);
        const ScreenRows screen = RenderAnsiScreen(ComposeAnsiBulletin(m));
        ASSERT_EQ(screen.size(), 24u);
        std::string title;
        for (size_t c = 19; c < screen[0].size(); ++c) AppendUtf8(title, screen[0][c].ch);
        EXPECT_EQ(title, "■       The Cellar BBS - Call history       ■");
        EXPECT_TRUE(screen[1].empty());
        for (size_t r = 0; r < m.rows.size(); ++r) {
            std::vector<std::pair<char32_t, int>> expected, shown;
            for (const BulletinCell& cell : m.rows[r])
                for (char c : cell.text) expected.push_back({Cp437ToUnicode(static_cast<uint8_t>(c)), run.config.Colours[cell.slot - 1] & 0x0F});
            for (const ScreenCell& cell : screen[2 + r]) shown.push_back({cell.ch, cell.colour});
            EXPECT_EQ(shown, expected) << "row " << r + 1;
            EXPECT_LE(screen[2 + r].size(), 79u);
        }
        EXPECT_TRUE(screen[22].empty());
        std::string prompt;
        for (const ScreenCell& cell : screen[23]) AppendUtf8(prompt, cell.ch);
        EXPECT_EQ(prompt, "[ENTER]");
        // The names as -A asks.
        std::string rowText;
        for (const BulletinCell& cell : m.rows[10]) rowText += cell.text;
        EXPECT_NE(rowText.find(aliases ? "Alias 1" : Utf8ToCp437("Caller Åsheim 1")), std::string::npos) << Cp437ToUtf8(rowText);
    }
}

TEST(HistoryBulletin, IsTitledWithTheBoardsNameOrOurs) {
    const struct {
        std::vector<std::string> args;
        std::string title;
    } cases[] = {
        {{}, " Vardo 0.40 - Call history for Ezycom 1.02 "},
        {{"--title", "The Cellar BBS"}, "       The Cellar BBS - Call history       "},
        // A long name gives way to the words that say what the bulletin is.
        {{"--title", "The Very Long Name Of A Board In The North"}, " The Very Long Name Of A Bo - Call history "},
        {{"--title", "   "}, " Vardo 0.40 - Call history for Ezycom 1.02 "},
    };
    for (const auto& c : cases) {
        const InMemoryRun run = WithHistory(c.args, Month());
        EXPECT_EQ(BuildHistoryBulletin(*run.board.historySeries, run.config, run.options, run.switches).title, c.title);
    }
}

TEST(HistoryOnThePage, IsASectionUnderTheStatisticsWithTheRulesOfItsCharts) {
    const InMemoryRun run = WithHistory({}, Month());
    const std::string page = Find(Compose(run.board, run.config, run.options, run.switches, run.now), "page.html").bytes;
    const size_t statistics = page.find("<caption>Statistics</caption>"), key = page.find("<h2 id=\"key\">");
    const size_t history = page.find("<section class=\"history\" aria-labelledby=\"history\">\n<h2 id=\"history\">History</h2>");
    ASSERT_NE(history, std::string::npos);
    EXPECT_LT(statistics, history);
    EXPECT_LT(key, history);
    EXPECT_LT(history, page.find("</main>"));
    EXPECT_NE(page.find(".history .charts{"), std::string::npos);
    EXPECT_LT(page.find(".history .charts{"), page.find("</style>"));
    EXPECT_NE(page.find("172 calls in the last 30 days"), std::string::npos);
}

TEST(HistoryInTheJson, IsTheSeriesAsNumbers) {
    const InMemoryRun run = WithHistory({"-A"}, Month());
    TempDir dir;
    WriteFile(dir / "data.json", Find(Compose(run.board, run.config, run.options, run.switches, run.now), "data.json").bytes);
    const RunResult flat = RunScript("json_flat.py", dir / "data.json");
    ASSERT_EQ(flat.exitCode, 0) << flat.err;
    const std::vector<std::string> lines = SplitLines(flat.out, "\n");
    auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(has("version=1")) << "a member added keeps the version";
    EXPECT_TRUE(has("history.firstDay=\"2023-01-01\""));
    EXPECT_TRUE(has("history.lastDay=\"2024-06-04\""));
    EXPECT_TRUE(has("history.perDay[0].date=\"2024-05-06\""));
    EXPECT_TRUE(has("history.perDay[0].calls=8"));  // 29 * 7 % 13
    EXPECT_TRUE(has("history.perDay[29].date=\"2024-06-04\""));
    EXPECT_TRUE(has("history.perMonth[0].month=\"2023-07\""));
    EXPECT_TRUE(has("history.perMonth[0].calls=210"));
    EXPECT_TRUE(has("history.hourDays=90"));
    EXPECT_TRUE(has("history.logonsByHour=[0, 5, 10, 15, 3, 8, 13, 1, 6, 11, 16, 4, 9, 14, 2, 7, 12, 0, 5, 10, 15, 3, 8, 13]"));
    EXPECT_TRUE(has("history.topCallers[0].name=\"Alias 1\"")) << "by alias, as names says";
    EXPECT_TRUE(has("history.topCallers[9].calls=31"));
    EXPECT_TRUE(has("history.newUsers[11].month=\"2024-06\""));
    EXPECT_TRUE(has("history.newUsers[0].users=3"));
    EXPECT_TRUE(has("history.newUsers[11].users=0"));
}

// The web outputs name the top callers as --web-names says, the history
// bulletin as -A does.
TEST(HistoryOutputs, NameTheTopCallersAsEachOutputNamesCallers) {
    const InMemoryRun run = WithHistory({"--web-names", "alias"}, Month());
    const std::vector<Output> outputs = Compose(run.board, run.config, run.options, run.switches, run.now);
    EXPECT_NE(Find(outputs, "page.html").bytes.find("<th scope=\"row\">Alias 1</th>"), std::string::npos);
    EXPECT_NE(Find(outputs, "data.json").bytes.find("{\"name\": \"Alias 1\", \"calls\": 40}"), std::string::npos);
    const std::string asc = Find(outputs, "HISTORY.ASC").bytes;
    EXPECT_NE(asc.find(Utf8ToCp437("Caller Åsheim 1")), std::string::npos);
    EXPECT_EQ(asc.find("Alias 1"), std::string::npos);
}

// With --history but nothing to show: the page without the section (and
// its rules), "history": null, and no history bulletin, whose files stay
// as a run with a history left them.
TEST(HistoryOutputs, WithoutAHistoryToShowLeaveItOut) {
    const InMemoryRun run = WithHistory({}, std::nullopt);
    const std::vector<Output> outputs = Compose(run.board, run.config, run.options, run.switches, run.now);
    std::vector<std::string> names;
    for (const Output& output : outputs) names.push_back(output.file.name);
    EXPECT_EQ(names, (std::vector<std::string>{"txt\\LASTCALL.ASC", "txt\\LASTCALL.ANS", "txt\\LASTCALL.AVT", "page.html", "data.json"}));
    const InMemoryRun plain = MakeRun(FixtureText("three"), {"--html", "page.html", "--json", "data.json"});
    const std::vector<Output> without = Compose(plain.board, plain.config, plain.options, plain.switches, plain.now);
    EXPECT_EQ(Find(outputs, "page.html").bytes, Find(without, "page.html").bytes);
    std::string json = Find(without, "data.json").bytes;
    json.insert(json.rfind("\n}\n"), ",\n  \"history\": null");
    EXPECT_EQ(Find(outputs, "data.json").bytes, json);
}

}  // namespace
}  // namespace vd::test
