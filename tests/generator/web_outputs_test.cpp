// The outputs for today's uses (--html-terminal, --json, --text) and
// --title, run as the real program on small BBSes. The terminal page is
// read back by a real HTML5 parser (Debian's python3-html5lib, strict), its
// text compared with the plain bulletin and its colours with what an ANSI
// terminal shows of the ANSI bulletin, cell by cell. The callers page of
// --html has tests of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>

#include "platform/cp437.h"
#include "tests/generator/web_pages.h"
#include "tests/support/bbs_fixture.h"

namespace vd::test {
namespace {

namespace fs = std::filesystem;

// What an ANSI terminal shows of the ANSI bulletin: for each row, the colour
// of each cell that was written (the VGA colour), "-" where nothing was.
// Written here on its own, not taken from the generator.
std::vector<std::vector<std::string>> AnsiColours(const Bytes& ans) {
    // The table is indexed by the PC attribute: bit 0 is blue, bit 1 green, bit 2 red, and adding
    // 8 gives the bright half. Index 6 is brown (#aa5500), not a dark yellow, as on a VGA.
    static const char* vga[16] = {"#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa",
                                  "#aa5500", "#aaaaaa", "#555555", "#5555ff", "#55ff55", "#55ffff",
                                  "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};
    // ANSI and the PC number the eight colours with red and blue swapped, so the last digit of an
    // SGR colour cannot index the table above directly. SGR 31 (red) maps to 4 and SGR 34 (blue)
    // to 1, while black, green, magenta and white keep their numbers.
    static const int sgrToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    // One empty row from the start keeps rows.back() valid before the first line feed.
    std::vector<std::vector<std::string>> rows(1);
    size_t column = 0;
    // Light grey holds until the first colour sequence sets another.
    int colour = 7;
    // Gives the cell under the cursor, growing the row only when something is written there. Cells
    // that a cursor move jumped over are filled with "-", so a gap differs from a written blank.
    // The reference lasts only until the row grows again, so it is assigned at once.
    auto cell = [&]() -> std::string& {
        auto& row = rows.back();
        if (row.size() <= column) row.resize(column + 1, "-");
        return row[column];
    };
    for (size_t i = 0; i < ans.size(); ++i) {
        char c = ans[i];
        if (c == '\x1b') {
            // A sequence is taken to end at its first J, C or m. The bulletin must use only these
            // three and end each one: with none found, end would be npos and the lines below would
            // read past the data.
            size_t end = ans.find_first_of("JCm", i);
            // Skips the escape and the "[" and stops before the final letter. For ESC[1;33m at i =
            // 0, end is 6 and params is the four characters "1;33".
            std::string params = ans.substr(i + 2, end - i - 2);
            if (ans[end] == 'J') {
                // A clear screen forgets everything written so far and puts the cursor in the
                // first cell, so only what follows it is compared.
                rows.assign(1, {});
                column = 0;
            } else if (ans[end] == 'C') {
                // Moving right writes nothing. The count has to be there, as std::stoul throws on
                // an empty string.
                column += std::stoul(params);
            } else {
                // Colour sequences must have the form bold;3x. For "1;33", bold is 1 and 33 - 30 =
                // 3 becomes PC colour 6, so the result is 6 + 8 = 14, "#ffff55".
                int bold = params[0] - '0';
                colour = sgrToPc[std::stoi(params.substr(2)) - 30] + 8 * bold;
            }
            // Leaves i on the final letter; the loop's own step then moves past it.
            i = end;
        } else if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            // A line feed opens a row but keeps the column, as on a terminal; the carriage return
            // above is what goes back to the left edge. After a closing line feed one empty row
            // remains, which counts in the result's size.
            rows.emplace_back();
        } else if (c != '\x01') {
            // A written space gets the current colour too, though it shows none; the comparison
            // skips blanks for that reason. The control byte \x01 takes no cell and does not move
            // the cursor.
            cell() = vga[colour];
            ++column;
        }
    }
    return rows;
}

// What html_cells.py reports of a page. rows and colours run in parallel: colours[r][c] belongs to
// the c-th code point of rows[r], not to its c-th byte, so rows must go through Cells before the
// two are matched.
struct Page {
    std::string encoding, lang, title, description, block;
    std::vector<std::string> headings, links;
    std::vector<std::string> rows;
    std::vector<std::vector<std::string>> colours;
};

// Runs the checking parser on a page and sorts its output, one keyword and value a line, into a
// Page. Lines with an unknown keyword are passed over, and a field whose line never comes stays
// empty.
Page ReadPage(const fs::path& html) {
    RunResult parsed = RunScript("html_cells.py", html);
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a function
    // that gives back a Page. A page that fails the parser marks the test as failed, and the
    // caller goes on with whatever was read.
    EXPECT_EQ(parsed.exitCode, 0) << parsed.out << parsed.err;
    Page page;
    for (const std::string& line : SplitLines(parsed.out, "\n")) {
        std::string_view l = line;
        // Cuts off exactly the keyword and its one blank, so leading blanks of a bulletin row
        // survive: "ROW   x" gives "  x". They matter, as the rows are compared column by column.
        auto value = [&](std::string_view key) { return std::string(l.substr(key.size())); };
        if (l.starts_with("ENCODING ")) page.encoding = value("ENCODING ");
        else if (l.starts_with("LANG ")) page.lang = value("LANG ");
        else if (l.starts_with("TITLE ")) page.title = value("TITLE ");
        else if (l.starts_with("DESCRIPTION ")) page.description = value("DESCRIPTION ");
        else if (l.starts_with("H1 ")) page.headings.push_back(value("H1 "));
        else if (l.starts_with("LINK ")) page.links.push_back(value("LINK "));
        else if (l.starts_with("BLOCK ")) page.block = value("BLOCK ");
        else if (l.starts_with("ROW ")) page.rows.push_back(value("ROW "));
        else if (l.starts_with("COL ")) {
            // Colours are separated by blanks. The row is added before the first one is read, so a
            // line without colours still takes its place and later rows keep their index.
            std::istringstream in(value("COL "));
            page.colours.emplace_back();
            for (std::string c; in >> c;) page.colours.back().push_back(c);
        }
    }
    return page;
}

// One code point per element, so cells line up with columns.
std::vector<std::string> Cells(const std::string& utf8) {
    // Splits by the lead byte alone: "é" (C3 A9) has a lead below 0xE0 and takes two bytes, "■"
    // (E2 96 A0) takes three. Continuation bytes are not checked, so the text has to be
    // well-formed UTF-8.
    std::vector<std::string> cells;
    for (size_t i = 0; i < utf8.size();) {
        size_t n = 1;
        // Without the cast a plain char may be signed, and bytes from 0x80 up would be negative
        // and count as single characters.
        auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead >= 0xF0) n = 4;
        else if (lead >= 0xE0) n = 3;
        else if (lead >= 0xC0) n = 2;
        cells.push_back(utf8.substr(i, n));
        i += n;
    }
    return cells;
}

// One BBS and one command line for the terminal page test. name ends up in the test's name, where
// GoogleTest accepts only letters, digits and underscores; description is what BbsFixture builds
// the BBS from.
struct PageCase {
    std::string name;
    std::string description;
    std::vector<std::string> args;
};

// GoogleTest finds this operator for its messages and shows the case's name; without it a failure
// would print the parameter as raw bytes.
std::ostream& operator<<(std::ostream& out, const PageCase& c) { return out << c.name; }

// The parameterised tests register under "Cases/HtmlTerminal". The plain TESTs below that also say
// HtmlTerminal form a suite of their own, so the two may use different fixture classes.
class HtmlTerminal : public testing::TestWithParam<PageCase> {};

// Compares three views of one run: the page as the parser sees it, the plain bulletin for the
// text, and the ANSI bulletin, through AnsiColours, for the colours.
TEST_P(HtmlTerminal, ShowsThePlainTextInTheAnsiColoursCellByCell) {
    if (std::string why = PythonMissing("html5lib"); !why.empty()) GTEST_SKIP() << why;
    const PageCase& c = GetParam();
    BbsFixture bbs(c.description);
    std::vector<std::string> args = c.args;
    // The output options come after the case's own switches. The file name is relative and lands
    // in the BBS's directory, where it is read back below.
    args.insert(args.end(), {"--html-terminal", "page.html"});
    RunResult run = bbs.RunVardo(args);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;

    Page page = ReadPage(bbs / "page.html");
    EXPECT_EQ(page.encoding, "utf-8");
    EXPECT_EQ(page.lang, "en");
    EXPECT_EQ(page.title, "Last callers");
    // A page of its own: the heading, and the bulletin a region of the
    // main landmark that takes the keyboard's focus to scroll.
    EXPECT_EQ(page.headings, std::vector<std::string>{"Last callers"});
    EXPECT_EQ(page.block, "0|region|The last callers bulletin|main");
    EXPECT_EQ(page.links, std::vector<std::string>{}) << "no callers page was written beside it";

    // Every row but the closing "[ENTER]" prompt, which nothing on a web
    // page would answer, and the blank row before it.
    std::vector<std::string> asc = AsciiRows(ReadFile(bbs / "txt/LASTCALL.ASC"));
    // This has to come first: with fewer than two rows, asc.size() - 2 would wrap round to a huge
    // index. The next two checks make sure that what is cut off is the prompt and its blank row
    // and not a caller.
    ASSERT_GE(asc.size(), 2u);
    ASSERT_EQ(asc.back(), "[ENTER]");
    ASSERT_EQ(asc[asc.size() - 2], "");
    asc.resize(asc.size() - 2);
    // Fatal, because the loops below index the page's rows by the bulletin's row numbers.
    ASSERT_EQ(page.rows.size(), asc.size());
    // The ANSI bulletin puts the title one column further right than the
    // plain one; every other row is the plain bulletin's.
    EXPECT_EQ(page.rows[0], " " + asc[0]);
    for (size_t r = 1; r < asc.size(); ++r) EXPECT_EQ(page.rows[r], asc[r]) << "row " << r + 1;

    std::vector<std::vector<std::string>> ans = AnsiColours(ReadFile(bbs / "txt/LASTCALL.ANS"));
    // AnsiColours still holds the blank row and the prompt that were cut from asc above, hence the
    // 2. They are dropped next, so that row r means the same in all three views.
    ASSERT_EQ(ans.size(), asc.size() + 2);
    ans.resize(asc.size());
    ASSERT_EQ(page.colours.size(), ans.size());
    // Counts the cells really compared, so that a page of blanks cannot pass by skipping
    // everything.
    size_t coloured = 0;
    for (size_t r = 0; r < ans.size(); ++r) {
        std::vector<std::string> cells = Cells(page.rows[r]);
        // The page must give one colour for each code point, blanks included, or the column index
        // would drift between the two.
        ASSERT_EQ(page.colours[r].size(), cells.size()) << "row " << r + 1;
        for (size_t col = 0; col < cells.size(); ++col) {
            // A blank shows no colour; every other character must be in the
            // colour the terminal gives it.
            if (cells[col] == " ") continue;
            // Guards the index into a row that only reaches as far as the terminal wrote. A
            // visible character past that end is a failure, and one in a cell the terminal jumped
            // over meets "-" and fails the comparison below.
            ASSERT_LT(col, ans[r].size()) << "row " << r + 1;
            EXPECT_EQ(page.colours[r][col], ans[r][col]) << "row " << r + 1 << ", column " << col + 1;
            ++coloured;
        }
    }
    // A floor well above what a title or a heading row alone could reach, so the caller lines must
    // have been compared too.
    EXPECT_GT(coloured, 300u);
}

// The cases vary the switches and the texts. kWebBbs comes twice because real names and aliases
// are separate texts to escape. The lambda names each test after its case; otherwise they would
// only be numbered.
INSTANTIATE_TEST_SUITE_P(Cases, HtmlTerminal,
                         testing::Values(PageCase{"three_full", FixtureText("three"), {}},
                                         PageCase{"colours_aliases_quick", FixtureText("colours"), {"-A", "-Q"}},
                                         PageCase{"escapes_and_letters", kWebBbs, {}},
                                         PageCase{"escapes_as_aliases", kWebBbs, {"-a"}},
                                         PageCase{"many_callers", GeneratedDescription(30, 40, 25), {}}),
                         [](const testing::TestParamInfo<PageCase>& param) { return param.param.name; });

// Tests the checker itself. The other tests trust exit code 0 of html_cells.py, which means little
// unless bad pages get another code: 2 for the two pages with broken HTML, 3 for the well-formed
// page that holds a script.
TEST(HtmlPageChecker, RejectsWhatIsNotValidHtml5) {
    if (std::string why = PythonMissing("html5lib"); !why.empty()) GTEST_SKIP() << why;
    TempDir dir;
    const std::pair<const char*, int> pages[] = {
        {"<html><title>x</title><pre>a</pre>", 2},  // no doctype
        {"<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>x</title></head>"
         "<body><pre>a <b>c</pre></body></html>", 2},  // an unescaped tag
        {"<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>x</title>"
         "<script>1</script></head><body><pre>a</pre></body></html>", 3},
    };
    for (const auto& [html, code] : pages) {
        // The same file is written anew in each round, so each run sees just one page.
        WriteFile(dir / "p.html", html);
        EXPECT_EQ(RunScript("html_cells.py", dir / "p.html").exitCode, code) << html;
    }
}

// Searches the page's raw bytes, since a parser would already have turned the escapes back into
// characters. It needs no Python and so runs where the parser tests are skipped.
TEST(HtmlTerminal, EscapesEveryCallerTextAndNeedsNothingFromOutside) {
    BbsFixture bbs(kWebBbs);
    ASSERT_EQ(bbs.RunVardo({"--html-terminal", "page.html"}).exitCode, 0);
    std::string html = ReadFile(bbs / "page.html");
    // The one link is the icon, inline: it loads nothing.
    std::smatch icon;
    // The pattern allows only base64 characters between the prefix and the closing quote, so the
    // icon's address cannot hold another one.
    ASSERT_TRUE(std::regex_search(html, icon, std::regex("<link rel=\"icon\" href=\"data:image/svg\\+xml;base64,[A-Za-z0-9+/]+=*\">\n")));
    // Cut out before the search below, which forbids "<link" and "href=" and would otherwise stop
    // at the icon. The match points into html, so icon must not be used after this line.
    html.erase(icon.position(0), icon.length(0));
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("</pre><b>"), std::string::npos);
    // The caller's name is "<script>&amp;" as typed. Its ampersand has to be escaped like any
    // other, giving "&amp;amp;"; left alone, a browser would show a bare "&" and lose four
    // characters of the name.
    EXPECT_NE(html.find("&lt;script&gt;&amp;amp;"), std::string::npos) << html;
    EXPECT_NE(html.find("&quot;Quotes&quot; &amp; &lt;Co&gt;"), std::string::npos);
    EXPECT_NE(html.find("Jürgen Weiß"), std::string::npos);
    EXPECT_NE(html.find("■"), std::string::npos);
    EXPECT_NE(html.find("───"), std::string::npos);
    // Phones: the block scrolls sideways and keeps its columns.
    EXPECT_NE(html.find("name=\"viewport\""), std::string::npos);
    EXPECT_NE(html.find("overflow-x:auto"), std::string::npos);
    EXPECT_NE(html.find("white-space:pre"), std::string::npos);
    // Ways for a page to fetch something or lead elsewhere. "http" also covers https addresses,
    // and "href=" holds here because no callers page was asked for in this run, so there is no
    // link to one.
    for (const char* outside : {"src=", "href=", "url(", "@import", "http", "<link"})
        EXPECT_EQ(html.find(outside), std::string::npos) << outside;
    EXPECT_EQ(html.find("[ENTER]"), std::string::npos);
}

// One pair of output files and the address expected between them. The page "ABSOLUTE" means an
// absolute path inside the BBS, which is known only once the fixture exists.
struct LinkCase {
    std::string name;
    std::string page, terminal;  // as the command line names them
    std::string link;            // the terminal page's address of the page
};

std::ostream& operator<<(std::ostream& out, const LinkCase& c) { return out << c.name; }

class AccessibleVersion : public testing::TestWithParam<LinkCase> {};

// Written in the same run as the callers page, the terminal page links to
// it as its accessible version, by an address relative to itself that no
// file name can turn into anything else.
TEST_P(AccessibleVersion, IsLinkedFromTheTerminalPageWrittenBesideIt) {
    if (std::string why = PythonMissing("html5lib"); !why.empty()) GTEST_SKIP() << why;
    const LinkCase& c = GetParam();
    BbsFixture bbs(FixtureText("three"));
    // The directories must exist before the run: an output in a missing directory ends it with an
    // error, as LongOptions shows below. For a bare file name the parent is the BBS's own
    // directory, where this does nothing.
    for (const std::string& file : {c.page, c.terminal}) fs::create_directories((bbs / file).parent_path());
    // Replaces "ABSOLUTE" by the real path and passes other names on as they are, so the program
    // sees them exactly as the case spells them, "./" and ".." included.
    auto placed = [&bbs](const std::string& file) { return file == "ABSOLUTE" ? (bbs / "abs/page.html").string() : file; };
    fs::create_directories(bbs / "abs");
    RunResult run = bbs.RunVardo({"--html", placed(c.page), "--html-terminal", c.terminal});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Page page = ReadPage(bbs / c.terminal);
    // The script gives a link as its address, a bar and its text. Comparing the whole vector also
    // proves that it is the only link.
    ASSERT_EQ(page.links, std::vector<std::string>{c.link + "|The same callers on an accessible page"});
    // Followed, the link leads to the page.
    std::string path;
    // Undoes the percent-encoding as a browser would. "%20" reads "20" as hexadecimal, 32, a
    // blank; i moves on by 2 here and by 1 in the loop, past all three characters. Each escape
    // gives one byte, so "%C3%A9" becomes the two bytes of "é".
    for (size_t i = 0; i < c.link.size(); ++i) {
        if (c.link[i] != '%') {
            path += c.link[i];
            continue;
        }
        path += static_cast<char>(std::stoi(c.link.substr(i + 1, 2), nullptr, 16));
        i += 2;
    }
    // The address is resolved from the terminal page's directory, not from the BBS's.
    // fs::equivalent asks whether both paths lead to the same file, so ".." steps and different
    // spellings do not matter.
    EXPECT_TRUE(fs::equivalent((bbs / c.terminal).parent_path() / path, bbs / (c.page == "ABSOLUTE" ? "abs/page.html" : c.page)))
        << path;
}

// In AnotherDirectory the address climbs once out of www/ansi and goes down into callers; Deeper
// climbs twice. In NameLikeAScheme the colon has to become %3A, or a browser would take
// "javascript:" for a scheme and not for the start of a file name.
INSTANTIATE_TEST_SUITE_P(
    Cases, AccessibleVersion,
    testing::Values(LinkCase{"SameDirectory", "page.html", "terminal.html", "page.html"},
                    LinkCase{"AnotherDirectory", "www/callers/index.html", "www/ansi/terminal.html", "../callers/index.html"},
                    LinkCase{"Deeper", "index.html", "www/ansi/terminal.html", "../../index.html"},
                    LinkCase{"AbsoluteAndRelative", "ABSOLUTE", "www/t.html", "../abs/page.html"},
                    LinkCase{"Normalised", "./www/../www/./page.html", "www/t.html", "page.html"},
                    LinkCase{"NameOfEveryKind", "www/a b&\"<'>#?%\u00e9.html", "www/t.html",
                             "a%20b%26%22%3C%27%3E%23%3F%25%C3%A9.html"},
                    LinkCase{"NameLikeAScheme", "javascript:alert(1)", "t.html", "javascript%3Aalert%281%29"}),
    [](const testing::TestParamInfo<LinkCase>& param) { return param.param.name; });

TEST(HtmlTerminal, TitleWithControlCharactersStillValidates) {
    if (std::string why = PythonMissing("html5lib"); !why.empty()) GTEST_SKIP() << why;
    BbsFixture bbs(FixtureText("three"));
    ASSERT_EQ(bbs.RunVardo({"--title", "Bell\x07 & <Tab>\t\x7F", "--html-terminal", "page.html"}).exitCode, 0);
    Page page = ReadPage(bbs / "page.html");
    // The parser has already undone the escapes, so "&" and "<Tab>" must come back as typed.
    EXPECT_EQ(page.title, "Bell? & <Tab>??");
    EXPECT_NE(ReadFile(bbs / "txt/LASTCALL.ASC").find("Bell? & <Tab>??"), std::string::npos);
}

TEST(TextOutput, IsThePlainBulletinInUtf8WithLfLineEnds) {
    BbsFixture bbs(kWebBbs);
    // The expected text is built from LASTCALL.ASC of this same run, so the two cannot differ by
    // clock or data.
    ASSERT_EQ(bbs.RunVardo({"--text", "motd"}).exitCode, 0);
    std::string text = ReadFile(bbs / "motd");
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(text.find('\x0C'), std::string::npos);
    EXPECT_EQ(text.find('\x01'), std::string::npos);
    // Every row of the plain bulletin but the closing "[ENTER]" prompt,
    // which nothing would answer, and the blank row before it: the file
    // ends with the last row's line end.
    std::vector<std::string> asc = AsciiRows(ReadFile(bbs / "txt/LASTCALL.ASC"));
    // Each row is checked before it goes: the prompt, then exactly one blank row. The last check
    // makes sure a real row is now at the end, which the ")" test below relies on.
    ASSERT_EQ(asc.back(), "[ENTER]");
    asc.pop_back();
    ASSERT_EQ(asc.back(), "");
    asc.pop_back();
    ASSERT_NE(asc.back(), "");
    // Every row gets its line end, the last one too, so the file ends in one "\n" and not in a
    // blank line.
    std::string expected;
    for (const std::string& row : asc) expected += row + "\n";
    EXPECT_EQ(text, expected);
    EXPECT_TRUE(text.ends_with(")\n")) << "the last row is the statistics";
    // Padding has to count characters and not bytes: "Jürgen Weiß" is 11 characters but 13 bytes
    // in UTF-8, and the next column must still start where the plain bulletin has it.
    EXPECT_NE(text.find("Jürgen Weiß            Göttingen, Germany    1     14400  --DR----  22:15-22:50\n"), std::string::npos);
}

TEST(JsonOutput, ListsTheShownCallsFromTheRecordsAndTheStatistics) {
    if (std::string why = PythonMissing(); !why.empty()) GTEST_SKIP() << why;
    BbsFixture bbs(kWebBbs);
    // Summer in central Europe: the logs last changed at 22:50:12 yesterday
    // and 12:30:45 today, local time.
    SetLogTimes(bbs, UtcTime(2024, 6, 3, 20, 50, 12), UtcTime(2024, 6, 4, 10, 30, 45));
    RunOptions inCentralEurope;
    // The zone is set for the program alone. Without it the "updated" time and its +02:00 would
    // follow the machine the test runs on.
    inCentralEurope.env = {{"TZ", kCentralEurope}};
    ASSERT_EQ(bbs.RunVardo({"--json", "calls.json"}, inCentralEurope).exitCode, 0);
    // json_flat.py prints each value on a line with its path, which frees the comparison from the
    // file's white space and shows an empty list as [].
    RunResult flat = RunScript("json_flat.py", bbs / "calls.json");
    ASSERT_EQ(flat.exitCode, 0) << flat.err;
    // Compared whole, so a new, missing or moved member fails as well as a wrong value. The calls
    // run from the latest back: 12:01 and 08:15 today, then 22:15 yesterday. Baud is a number for
    // a modem call but the string "Local" for a local one, so readers have to accept both.
    EXPECT_EQ(flat.out,
              "format=\"vardo-last-callers\"\n"
              "version=1\n"
              "title=\"Last callers\"\n"
              "names=\"real\"\n"
              "updated=\"2024-06-04T12:30:45+02:00\"\n"
              "callers[0].node=12\n"
              "callers[0].name=\"Clara Meyer\"\n"
              "callers[0].location=\"Kiel, Germany\"\n"
              "callers[0].baud=9600\n"
              "callers[0].activities=[]\n"
              "callers[0].logon=\"12:01\"\n"
              "callers[0].logoff=\"12:30\"\n"
              "callers[0].day=\"today\"\n"
              "callers[0].date=\"2024-06-04\"\n"
              "callers[0].calls=1\n"
              "callers[1].node=2\n"
              "callers[1].name=\"<script>&amp;\"\n"
              "callers[1].location=\"\\\"Quotes\\\" & <Co>\"\n"
              "callers[1].baud=\"Local\"\n"
              "callers[1].activities=[\"New User\", \"Upload\", \"Download\", \"Read Mail\", \"Sent Mail\", \"Outside\", "
              "\"Chatted\", \"Paged\"]\n"
              "callers[1].logon=\"08:15\"\n"
              "callers[1].logoff=\"08:40\"\n"
              "callers[1].day=\"today\"\n"
              "callers[1].date=\"2024-06-04\"\n"
              "callers[1].calls=1\n"
              "callers[2].node=1\n"
              "callers[2].name=\"Jürgen Weiß\"\n"
              "callers[2].location=\"Göttingen, Germany\"\n"
              "callers[2].baud=14400\n"
              "callers[2].activities=[\"Download\", \"Read Mail\"]\n"
              "callers[2].logon=\"22:15\"\n"
              "callers[2].logoff=\"22:50\"\n"
              "callers[2].day=\"yesterday\"\n"
              "callers[2].date=\"2024-06-03\"\n"
              "callers[2].calls=1\n"
              "statistics.todayCalls=2\n"
              "statistics.yesterdayCalls=1\n"
              "statistics.totalCalls=77\n"
              "statistics.messagesPosted=10\n"
              "statistics.uploads=1\n"
              "statistics.downloads=2\n"
              "statistics.uploadsKB=100\n"
              "statistics.downloadsKB=200\n");
}

TEST(JsonOutput, AliasesQuickModeAndNoCallers) {
    if (std::string why = PythonMissing(); !why.empty()) GTEST_SKIP() << why;
    BbsFixture bbs(kWebBbs);
    // Also covers the "--option=value" spelling, where the test above gives the file as an
    // argument of its own.
    ASSERT_EQ(bbs.RunVardo({"-A", "-Q", "--json=calls.json", "--title", "Café \"Nord\""}).exitCode, 0);
    std::string flat = RunScript("json_flat.py", bbs / "calls.json").out;
    EXPECT_NE(flat.find("names=\"aliases\"\n"), std::string::npos) << flat;
    // The flat output writes strings with JSON's escapes, so the quotation marks in the title
    // appear with a backslash here.
    EXPECT_NE(flat.find("title=\"Café \\\"Nord\\\"\"\n"), std::string::npos) << flat;
    EXPECT_NE(flat.find("callers[1].name=\"</pre><b>\"\n"), std::string::npos) << flat;
    EXPECT_NE(flat.find("callers[2].name=\"Schneekönig\"\n"), std::string::npos) << flat;
    // Quick mode never read the user base: those numbers are unknown.
    EXPECT_NE(flat.find("statistics.todayCalls=2\nstatistics.yesterdayCalls=1\nstatistics.totalCalls=null\n"
                        "statistics.messagesPosted=null\n"),
              std::string::npos)
        << flat;

    // A BBS without callers must still give valid JSON with the member present and empty, so that
    // a reader can loop over it without a special case.
    BbsFixture empty(FixtureText("empty"));
    ASSERT_EQ(empty.RunVardo({"--json", "calls.json"}).exitCode, 0);
    RunResult none = RunScript("json_flat.py", empty / "calls.json");
    ASSERT_EQ(none.exitCode, 0) << none.err;
    EXPECT_NE(none.out.find("callers=[]\n"), std::string::npos) << none.out;
}

TEST(JsonOutput, ShowsControlBytesAsTheBulletinsDo) {
    if (std::string why = PythonMissing(); !why.empty()) GTEST_SKIP() << why;
    BbsFixture bbs(HostileBbs());
    // The literal is split because a hexadecimal escape takes every hex digit that follows:
    // "\x07Board" would read the B as part of the number, giving 0x7B, a "{", and then "oard".
    ASSERT_EQ(bbs.RunVardo({"--json", "real.json", "--title", "Bell\x07" "Board\x7F"}).exitCode, 0);
    // Names and aliases go through separate runs, because one JSON file shows only one of the two.
    ASSERT_EQ(bbs.RunVardo({"-a", "--json", "aliases.json"}).exitCode, 0);
    std::string real = ReadFile(bbs / "real.json"), aliases = ReadFile(bbs / "aliases.json");
    for (const std::string* json : {&real, &aliases}) {
        // c is unsigned so that the bytes of UTF-8 characters, 0x80 and up, pass; as signed values
        // they would be below 0x20. Only the line feed may stand below a blank.
        for (unsigned char c : *json) EXPECT_TRUE(c >= 0x20 || c == '\n') << "byte " << int(c);
        EXPECT_EQ(json->find("\\u00"), std::string::npos) << *json;
    }
    RunResult flat = RunScript("json_flat.py", bbs / "real.json");
    ASSERT_EQ(flat.exitCode, 0) << flat.err;
    // Whole, where the bulletin cuts them, with "?" where it does.
    for (const char* line : {"title=\"Bell?Board?\"\n", "callers[0].name=\"░▒▓█ ╔═╗ Ω≈√\"\n",
                             "callers[0].location=\"\u00A0\u00A0nbsp Çß\"\n", "callers[1].name=\"Esc?[31mRed?\"\n",
                             "callers[1].location=\"CR?LF?DEL?\"\n", "callers[3].name=\"<script>&amp;\"\n",
                             "callers[4].name=\"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW\"\n"})
        EXPECT_NE(flat.out.find(line), std::string::npos) << line << flat.out;
    flat = RunScript("json_flat.py", bbs / "aliases.json");
    // Two different control bytes each became a single "?", so the length of the name is kept.
    EXPECT_NE(flat.out.find("callers[1].name=\"Tab?Nul?End\"\n"), std::string::npos) << flat.out;
    // Blanks at both ends belong to the alias and must not be trimmed.
    EXPECT_NE(flat.out.find("callers[0].name=\"  lead and trail  \"\n"), std::string::npos) << flat.out;
}

// title is what --title gets, shown what the bulletins must print in its place. shown is always 43
// characters wide, which is what keeps the columns after it in place.
struct TitleCase {
    std::string name;
    std::string title;      // as given, UTF-8
    std::string shown;      // the 43 characters of the title text, UTF-8
};

std::ostream& operator<<(std::ostream& out, const TitleCase& c) { return out << c.name; }

class BoardTitle : public testing::TestWithParam<TitleCase> {};

TEST_P(BoardTitle, TakesTheTitlesPlaceAndMovesNoColumn) {
    const TitleCase& c = GetParam();
    BbsFixture bbs(FixtureText("three"));
    // A second, equal BBS is run without --title. Its bulletins with just the title exchanged are
    // the expected ones, so a change to any other byte is caught.
    BbsFixture plain(FixtureText("three"));
    ASSERT_EQ(plain.RunVardo().exitCode, 0);
    ASSERT_EQ(bbs.RunVardo({"--title", c.title, "--html", "page.html"}).exitCode, 0);
    // CP437 has one byte for each character, so 43 bytes here are 43 columns; in UTF-8 the "é"
    // would make it 44. The check also catches a wrongly typed case.
    std::string title = Utf8ToCp437(c.shown);
    ASSERT_EQ(title.size(), 43u);
    // The built-in title, also 43 characters with its blank at each end. It has to be found in
    // each bulletin, so it must change together with the program's title text.
    std::string ownTitle = " Vardo 0.40 - Last callers for Ezycom 1.02 ";
    for (const char* kind : {"ASC", "ANS", "AVT"}) {
        std::string file = std::string("txt/LASTCALL.") + kind;
        std::string expected = ReadFile(plain / file);
        // The AVATAR bulletin writes the title without its leading blank.
        size_t at = kind == std::string("AVT") ? expected.find(ownTitle.substr(1)) : expected.find(ownTitle);
        ASSERT_NE(at, std::string::npos);
        // As many bytes go out as come in: 43 for ASC and ANS, and 42 for AVT, where the first
        // blank is missing on both sides.
        expected.replace(at, kind == std::string("AVT") ? 42 : 43, kind == std::string("AVT") ? title.substr(1) : title);
        EXPECT_EQ(ReadFile(bbs / file), expected) << kind;
    }
    std::string html = ReadFile(bbs / "page.html");
    // The page carries the whole title, not the cut one. Escaping byte by byte is enough, as "<",
    // ">" and "&" never occur inside a longer UTF-8 character.
    std::string escaped;
    // A blank title would leave the page without one: it says what it lists.
    for (char ch : c.title.empty() ? std::string("Last callers") : c.title) {
        if (ch == '<') escaped += "&lt;";
        else if (ch == '>') escaped += "&gt;";
        else if (ch == '&') escaped += "&amp;";
        else escaped += ch;
    }
    EXPECT_NE(html.find("<title>" + escaped + "</title>"), std::string::npos) << html.substr(0, 400);
}

// The text is centred in 43 columns with the odd blank on the right: "The Cellar BBS" has 14
// characters, which leaves 29 blanks, 14 before and 15 after. A longer title is cut to 41
// characters, as one blank stays at each end.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoardTitle,
    testing::Values(
        TitleCase{"Centred", "The Cellar BBS", "              The Cellar BBS               "},
        TitleCase{"OddLengthPadsRight", "Café <Nord> & Co", "             Café <Nord> & Co              "},
        TitleCase{"CutToFit", "The Very Long Name Of A Bulletin Board System In Göteborg",
                  " The Very Long Name Of A Bulletin Board Sy "},
        TitleCase{"Empty", "", "                                           "}),
    [](const testing::TestParamInfo<TitleCase>& param) { return param.param.name; });

// message is the text between "vardo: " and the hint at --help, which the test adds, so cases give
// only what differs.
struct BadOptionCase {
    std::string name;
    std::vector<std::string> args;
    std::string message;
};

std::ostream& operator<<(std::ostream& out, const BadOptionCase& c) { return out << c.name; }

class BadLongOption : public testing::TestWithParam<BadOptionCase> {};

// A wrong option must end the run before the BBS is touched, and so before any bulletin is
// replaced.
TEST_P(BadLongOption, StopsBeforeReadingAnythingAndWritesNothing) {
    const BadOptionCase& c = GetParam();
    BbsFixture bbs(FixtureText("three"));
    auto before = bbs.Snapshot();
    RunResult run = bbs.RunVardo(c.args);
    // Option errors give 64, apart from the 3 that LongOptions expects when an output cannot be
    // written, so a calling script can tell them apart.
    EXPECT_EQ(run.exitCode, 64);
    EXPECT_EQ(run.err, "vardo: " + c.message + "\nTry 'vardo --help' for its options.\n");
    // Equal snapshots show that neither a bulletin nor an output was made or changed.
    EXPECT_EQ(bbs.Snapshot(), before);
}

// The limit of --collapse is one day, 24 * 60 = 1440 minutes, so 1441 is the first value refused.
// The messages name a character by its code point: the bytes E5 90 8D decode to 5, 0x10 and 0x0D,
// which join to U+540D. The lone E9 starts a longer sequence that never comes, so it is reported
// as a byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadLongOption,
    testing::Values(BadOptionCase{"HtmlWithoutFile", {"-a", "--html"}, "option '--html' needs a value (FILE)"},
                    BadOptionCase{"EmptyJsonFile", {"--json="}, "--json: a file name is needed"},
                    BadOptionCase{"TerminalPageWithoutFile", {"--html-terminal"},
                                  "option '--html-terminal' needs a value (FILE)"},
                    BadOptionCase{"SwitchWithValue", {"--hide-local=yes"}, "option '--hide-local' takes no value"},
                    BadOptionCase{"CollapseNotANumber", {"--collapse", "ten"},
                                  "--collapse: a number of minutes from 0 to 1440 expected, not \"ten\""},
                    BadOptionCase{"CollapseNegative", {"--collapse=-5"},
                                  "--collapse: a number of minutes from 0 to 1440 expected, not \"-5\""},
                    BadOptionCase{"CollapseOverADay", {"--collapse", "1441"},
                                  "--collapse: a number of minutes from 0 to 1440 expected, not \"1441\""},
                    BadOptionCase{"HideBeyondTheBasicPlane", {"--hide", "Ann \xF0\x9F\x98\x80"},
                                  "--hide: the name has \"\xF0\x9F\x98\x80\" (U+1F600), a character the PC character "
                                  "set does not have"},
                    BadOptionCase{"TitleNotUtf8", {"--title", "Caf\xE9"},
                                  "--title: the text has the byte \\xe9, which is not UTF-8"},
                    BadOptionCase{"HideOutsideCp437", {"--hide", "\xE5\x90\x8D"},
                                  "--hide: the name has \"\xE5\x90\x8D\" (U+540D), a character the PC character set "
                                  "does not have"}),
    [](const testing::TestParamInfo<BadOptionCase>& param) { return param.param.name; });

// One choice of options and its effect on a single caller, seen in the bulletin, the text and the
// JSON. The same call is followed through all of them, so a column left out in one output but not
// in another shows up.
struct WebChoiceCase {
    std::string name;
    std::vector<std::string> args;
    std::string bulletinLine;  // Jürgen's line in LASTCALL.ASC, UTF-8
    std::string webLine;       // and in the text, and the terminal page
    std::string webHeading;    // the heading over the text's caller lines
    std::vector<std::string> jsonMembers;  // of Jürgen's call, with their values
    std::vector<std::string> notOnTheWeb;  // found in no web output
};

std::ostream& operator<<(std::ostream& out, const WebChoiceCase& c) { return out << c.name; }

class WebChoices : public testing::TestWithParam<WebChoiceCase> {};

// --web-names and --web-hide choose what the web outputs show (the page,
// the terminal page, the JSON, the text), whatever -A says; the bulletins
// stay as -A alone makes them.
TEST_P(WebChoices, ChooseWhatTheWebOutputsShowAndLeaveTheBulletinsAlone) {
    if (std::string why = PythonMissing("html5lib"); !why.empty()) GTEST_SKIP() << why;
    const WebChoiceCase& c = GetParam();
    std::vector<std::string> args = c.args;
    // All four web outputs come from one run, so they must agree on the same options.
    args.insert(args.end(), {"--html", "page.html", "--html-terminal", "terminal.html", "--json", "calls.json", "--text", "motd"});
    BbsFixture bbs(kWebBbs);
    // Fixed log times give the "date" members of the cases: the log last changed on 3 June is
    // yesterday's. With the program's zone set to UTC below, the day does not shift with the
    // machine's.
    SetLogTimes(bbs, UtcTime(2024, 6, 3, 20, 50), UtcTime(2024, 6, 4, 10, 30));
    RunOptions utc;
    utc.env = {{"TZ", "UTC0"}};
    RunResult run = bbs.RunVardo(args, utc);
    ASSERT_EQ(run.exitCode, 0) << run.err;

    // The bulletins of the same run without the options.
    std::vector<std::string> switches;
    // Only -A and -a may change a bulletin. The --web options are dropped here, so equal files
    // prove that those had no effect on them.
    for (const std::string& arg : c.args)
        if (arg == "-A" || arg == "-a") switches.push_back(arg);
    BbsFixture plain(kWebBbs);
    ASSERT_EQ(plain.RunVardo(switches).exitCode, 0);
    for (const char* file : {"txt/LASTCALL.ASC", "txt/LASTCALL.ANS", "txt/LASTCALL.AVT"})
        EXPECT_EQ(ReadFile(bbs / file), ReadFile(plain / file)) << file;
    const std::vector<std::string> asc = AsciiRows(ReadFile(bbs / "txt/LASTCALL.ASC"));
    EXPECT_NE(std::find(asc.begin(), asc.end(), c.bulletinLine), asc.end());

    // The text and the terminal page show the same rows, the caller lines
    // closed up where a column is left out.
    const std::vector<std::string> text = SplitLines(ReadFile(bbs / "motd"), "\n");
    // at() throws on a text that is too short and so fails the test, where an index would read
    // past the end.
    EXPECT_NE(std::find(text.begin(), text.end(), c.webLine), text.end()) << ReadFile(bbs / "motd");
    EXPECT_EQ(text.at(2), c.webHeading);
    // The line under the heading keeps its 79 columns even when columns are left out and the
    // caller lines get shorter.
    EXPECT_EQ(text.at(3), Cp437ToUtf8(std::string(79, '\xC4')));
    Page terminal = ReadPage(bbs / "terminal.html");
    // SplitLines gives an empty last element after the text's closing line end, which the page has
    // no row for. The check is fatal because the loop below indexes both.
    ASSERT_EQ(terminal.rows.size() + 1, text.size()) << "the text ends with a line end";
    // Starts at the second row: the terminal page takes its title from the ANSI bulletin, one
    // column further right than in the text.
    for (size_t r = 1; r < terminal.rows.size(); ++r) EXPECT_EQ(terminal.rows[r], text[r]) << "row " << r + 1;

    const std::string json = RunScript("json_flat.py", bbs / "calls.json").out;
    // Jürgen's is the third call, callers[2]. His members are compared as a whole list, so a
    // column left out has to be missing altogether; a null in its place would fail.
    std::vector<std::string> members;
    for (const std::string& line : SplitLines(json, "\n"))
        if (line.starts_with("callers[2].")) members.push_back(line.substr(std::string_view("callers[2].").size()));
    EXPECT_EQ(members, c.jsonMembers);
    // The words include headings such as "Node" and "Baud" as well as values, so neither a column
    // nor its title may remain in an output.
    for (const std::string& hidden : c.notOnTheWeb)
        for (const char* file : {"page.html", "terminal.html", "calls.json", "motd"})
            EXPECT_EQ(ReadFile(bbs / file).find(hidden), std::string::npos) << hidden << " in " << file;
}

// The second case asks for real names against -A and hides baud twice, which counts as once. The
// third hides all three columns that can be left out; name, activities and times stay.
INSTANTIATE_TEST_SUITE_P(
    Cases, WebChoices,
    testing::Values(
        WebChoiceCase{"AliasesOnTheWebWithoutLocationAndNode",
                      {"--web-names", "alias", "--web-hide", "location,node"},
                      "J\u00fcrgen Wei\u00df            G\u00f6ttingen, Germany    1     14400  --DR----  22:15-22:50",
                      "Schneek\u00f6nig            14400  --DR----  22:15-22:50",
                      "Name                   Baud   Did what  Log on/off",
                      {"name=\"Schneek\u00f6nig\"", "baud=14400", "activities=[\"Download\", \"Read Mail\"]", "logon=\"22:15\"",
                       "logoff=\"22:50\"", "day=\"yesterday\"", "date=\"2024-06-03\"", "calls=1"},
                      {"J\u00fcrgen", "G\u00f6ttingen", "Location", "Node"}},
        WebChoiceCase{"RealNamesOnTheWebWhereTheBbsShowsAliases",
                      {"-A", "--web-names=name", "--web-hide=baud", "--web-hide", "baud"},
                      "Schneek\u00f6nig            G\u00f6ttingen, Germany    1     14400  --DR----  22:15-22:50",
                      "J\u00fcrgen Wei\u00df            G\u00f6ttingen, Germany    1     --DR----  22:15-22:50",
                      "Name                   Location              Node  Did what  Log on/off",
                      {"node=1", "name=\"J\u00fcrgen Wei\u00df\"", "location=\"G\u00f6ttingen, Germany\"",
                       "activities=[\"Download\", \"Read Mail\"]", "logon=\"22:15\"", "logoff=\"22:50\"", "day=\"yesterday\"",
                       "date=\"2024-06-03\"", "calls=1"},
                      {"Schneek", "14400", "Baud"}},
        WebChoiceCase{"EveryColumnLeftOut",
                      {"--web-hide", "node,location,baud"},
                      "J\u00fcrgen Wei\u00df            G\u00f6ttingen, Germany    1     14400  --DR----  22:15-22:50",
                      "J\u00fcrgen Wei\u00df            --DR----  22:15-22:50",
                      "Name                   Did what  Log on/off",
                      {"name=\"J\u00fcrgen Wei\u00df\"", "activities=[\"Download\", \"Read Mail\"]", "logon=\"22:15\"",
                       "logoff=\"22:50\"", "day=\"yesterday\"", "date=\"2024-06-03\"", "calls=1"},
                      {"G\u00f6ttingen", "14400", "Schneek"}}),
    [](const testing::TestParamInfo<WebChoiceCase>& param) { return param.param.name; });

// The same rule as for BadLongOption: exit code 64, the exact message, and an untouched BBS.
TEST(WebChoices, AreCheckedAsOptions) {
    // For a list the message names the bad item and not the whole value: "location,times"
    // complains about "times" only. The comma at the end of "node," leaves an empty last item,
    // which is refused like an unknown one.
    for (const auto& [args, message] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"--web-names", "handle"}, "--web-names: alias or name expected, not \"handle\""},
             {{"--web-names="}, "--web-names: alias or name expected, not \"\""},
             {{"--web-hide", "location,times"},
              "--web-hide: \"times\" is not a column the web outputs can leave out (location, node, baud)"},
             {{"--web-hide", "node,"}, "--web-hide: \"\" is not a column the web outputs can leave out (location, node, baud)"},
             {{"--web-hide"}, "option '--web-hide' needs a value (COLUMNS)"}}) {
        // A new BBS in each round, so that an earlier run cannot hide what a later one writes.
        BbsFixture bbs(FixtureText("three"));
        const auto before = bbs.Snapshot();
        RunResult run = bbs.RunVardo(args);
        EXPECT_EQ(run.exitCode, 64);
        EXPECT_EQ(run.err, "vardo: " + message + "\nTry 'vardo --help' for its options.\n");
        EXPECT_EQ(bbs.Snapshot(), before);
    }
}

// args must start with --title and its value, as the test takes the title from args[1]; further
// switches follow it.
struct NearTitleCase {
    std::string name;
    std::vector<std::string> args;  // --title and what else
    std::string shown;              // the title as the bulletins show it, UTF-8
    std::string warnings;           // standard error
};

std::ostream& operator<<(std::ostream& out, const NearTitleCase& c) { return out << c.name; }

class TitleOutsideThePcSet : public testing::TestWithParam<NearTitleCase> {};

// A title in any UTF-8 text: the page, the terminal page's title and the
// JSON keep it, the bulletins and the text show its nearest PC characters,
// and standard error names each character shown otherwise.
TEST_P(TitleOutsideThePcSet, IsKeptOnThePageAndShownAsNearAsItGoesWithAWarning) {
    if (std::string why = PythonMissing("html5lib"); !why.empty()) GTEST_SKIP() << why;
    const NearTitleCase& c = GetParam();
    const std::string title = c.args.at(1);
    // Used for both runs, so that their files can be compared by name.
    const std::vector<std::string> outputs = {"--html", "page.html", "--html-terminal", "terminal.html", "--json", "calls.json",
                                              "--text", "motd"};
    BbsFixture bbs(FixtureText("three"));
    std::vector<std::string> args = c.args;
    args.insert(args.end(), outputs.begin(), outputs.end());
    RunResult run = bbs.RunVardo(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The whole of standard error is compared, which also fixes the order of the warnings and that
    // a character is named just once.
    EXPECT_EQ(run.err, c.warnings);

    BbsFixture plain(FixtureText("three"));
    // The second run gets the nearest text directly as its title. If the first run replaced
    // characters as expected, both must write the same bulletins and the same text.
    std::vector<std::string> plainArgs = {"--title", c.shown};
    plainArgs.insert(plainArgs.end(), outputs.begin(), outputs.end());
    RunResult shown = plain.RunVardo(plainArgs);
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    // The expected title must itself need no replacement, or the comparison would prove nothing.
    EXPECT_EQ(shown.err, "");
    // The page, the terminal page and the JSON are not in this list: they keep the title as given,
    // so here they differ wherever a character was replaced.
    for (const char* file : {"txt/LASTCALL.ASC", "txt/LASTCALL.ANS", "txt/LASTCALL.AVT", "motd"})
        EXPECT_EQ(ReadFile(bbs / file), ReadFile(plain / file)) << file;

    std::string escaped;
    // Only "&" is escaped here, as the cases have no "<" or ">"; a case with one would need it
    // added. Both branches build a std::string because the operator needs one common type.
    for (char ch : title) escaped += ch == '&' ? std::string("&amp;") : std::string(1, ch);
    EXPECT_NE(ReadFile(bbs / "page.html").find("<title>" + escaped + "</title>\n"), std::string::npos);
    EXPECT_NE(ReadFile(bbs / "page.html").find("<h1>" + escaped + "</h1>\n"), std::string::npos);
    Page terminal = ReadPage(bbs / "terminal.html");
    EXPECT_EQ(terminal.title, title);
    EXPECT_EQ(terminal.headings, std::vector<std::string>{title});
    // The title can be searched for as it is, as long as no case has a quotation mark or a
    // backslash, which the flat output would escape.
    EXPECT_NE(RunScript("json_flat.py", bbs / "calls.json").out.find("title=\"" + title + "\"\n"), std::string::npos);
}

// A character may become several ("€" gives "EUR"), one, or none, as the zero-width space does.
// The snowman comes twice but is reported once, and --quiet does not silence it. In PastTheCut the
// text before the blank fills all 41 columns, so the "€" is never shown and gives no warning.
INSTANTIATE_TEST_SUITE_P(
    Cases, TitleOutsideThePcSet,
    testing::Values(
        NearTitleCase{"DashAndEuro",
                      {"--title", "Caf\u00e9 \u2013 5 \u20ac"},
                      "Caf\u00e9 - 5 EUR",
                      "vardo: the title's \"\u2013\" (U+2013) is not in the PC character set: the bulletins show \"-\"\n"
                      "vardo: the title's \"\u20ac\" (U+20AC) is not in the PC character set: the bulletins show \"EUR\"\n"},
        NearTitleCase{"NothingNearEvenWhenQuiet",
                      {"--title", "Board \u2603 & \u2603", "--quiet"},
                      "Board ? & ?",
                      "vardo: the title's \"\u2603\" (U+2603) is not in the PC character set: the bulletins show \"?\"\n"},
        NearTitleCase{"Cyrillic",
                      {"--title", "\u0414\u043e\u043c"},
                      "Dom",
                      "vardo: the title's \"\u0414\" (U+0414) is not in the PC character set: the bulletins show \"D\"\n"
                      "vardo: the title's \"\u043e\" (U+043E) is not in the PC character set: the bulletins show \"o\"\n"
                      "vardo: the title's \"\u043c\" (U+043C) is not in the PC character set: the bulletins show \"m\"\n"},
        NearTitleCase{"LeftOut",
                      {"--title", "Zero\u200bWidth"},
                      "ZeroWidth",
                      "vardo: the title's \"\u200b\" (U+200B) is not in the PC character set: the bulletins leave it out\n"},
        // What the cut to 41 characters leaves out is not shown, so not replaced.
        NearTitleCase{"PastTheCut",
                      {"--title", "The Very Long Name Of A Bulletin Board Sy \u20ac"},
                      "The Very Long Name Of A Bulletin Board Sy",
                      ""}),
    [](const testing::TestParamInfo<NearTitleCase>& param) { return param.param.name; });

TEST(LongOptions, AValueIsTheOptionsEvenWhenItLooksLikeASwitch) {
    // "-a" here is a name to hide, not the alias switch.
    BbsFixture bbs(FixtureText("three"));
    // Taken as the switch, "-a" would put aliases in the bulletins. As a name to hide it matches
    // nobody here, so they must equal those of a run without options.
    ASSERT_EQ(bbs.RunVardo({"--hide", "-a"}).exitCode, 0);
    BbsFixture plain(FixtureText("three"));
    ASSERT_EQ(plain.RunVardo().exitCode, 0);
    for (const char* file : {"txt/LASTCALL.ASC", "txt/LASTCALL.ANS", "txt/LASTCALL.AVT"})
        EXPECT_EQ(ReadFile(bbs / file), ReadFile(plain / file)) << file;
}

TEST(LongOptions, OutputsFailLikeTheBulletinsAndAfterThem) {
    BbsFixture bbs(FixtureText("three"));
    // The directory is missing on purpose; the program is expected to fail and not to create it.
    RunResult run = bbs.RunVardo({"--html", "missing/page.html"});
    EXPECT_EQ(run.exitCode, 3) << run.out << run.err;
    // Both streams are searched together, so the test leaves open which of them carries this text;
    // the file's name just below has to be on standard error.
    EXPECT_NE((run.out + run.err).find("Runtime error 003"), std::string::npos) << run.out << run.err;
    EXPECT_NE(run.err.find("missing/page.html"), std::string::npos) << run.err;
    // The bulletin is there although the run failed: the web outputs come after the bulletins, so
    // a bad path for one of them costs the BBS nothing.
    EXPECT_TRUE(fs::exists(bbs / "txt/LASTCALL.AVT"));

    // An existing output is replaced whole, and no temporary stays beside it.
    fs::create_directories(bbs / "www");
    // Each file starts with content of its own, so the checks of the beginnings below show that it
    // was replaced and not added to.
    for (const char* name : {"page.html", "terminal.html", "calls.json", "motd"}) WriteFile(bbs / "www" / name, "old");
    ASSERT_EQ(bbs.RunVardo({"--html", "www/page.html", "--html-terminal", "www/terminal.html", "--json", "www/calls.json",
                            "--text", "www/motd"})
                  .exitCode,
              0);
    EXPECT_TRUE(ReadFile(bbs / "www/page.html").starts_with("<!DOCTYPE html>\n"));
    EXPECT_NE(ReadFile(bbs / "www/page.html").find("<table class=\"calls\">"), std::string::npos);
    EXPECT_NE(ReadFile(bbs / "www/terminal.html").find("<pre tabindex=\"0\""), std::string::npos);
    EXPECT_TRUE(ReadFile(bbs / "www/calls.json").starts_with("{\n  \"format\": \"vardo-last-callers\""));
    EXPECT_TRUE(ReadFile(bbs / "www/motd").starts_with("                  \u25A0 Vardo 0.40"));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(bbs / "www")) names.push_back(entry.path().filename().string());
    // A directory iterator gives its entries in no fixed order, so they are sorted before the
    // comparison.
    std::sort(names.begin(), names.end());
    // The exact list of names proves that nothing else was left in the directory, under whatever
    // name a temporary might have had.
    EXPECT_EQ(names, (std::vector<std::string>{"calls.json", "motd", "page.html", "terminal.html"}));
}

}  // namespace
}  // namespace vd::test
