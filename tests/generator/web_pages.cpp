/*
 * Runs the Python page readers, cuts a plain bulletin into comparable rows and cells, and builds
 * the BBS descriptions and file times the page tests start from. SplitLines is the base of the
 * cutting: AsciiRows keeps whole rows, AsciiCallers keeps the lines between the two rules as
 * tab-joined cells, and PageCallers splits those cells again to merge them with the JSON of the
 * same run. Input that doesn't have the expected shape throws instead of giving a partial list, so
 * a test can't pass on half a bulletin.
 */
#include "tests/generator/web_pages.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <map>
#include <regex>
#include <stdexcept>

#include "platform/cp437.h"

namespace vd::test {

namespace fs = std::filesystem;

std::string PythonMissing(const std::string& module) {
    // Checked first, so that Run isn't asked to start an interpreter that isn't there.
    if (!fs::exists(kPython)) return "python3 is not installed (scripts/install-deps.sh installs it)";
    if (!module.empty()) {
        RunOptions probe;
        probe.args = {"-c", "import " + module};
        // The import itself is the probe, so a module that is present but fails to import counts
        // as missing too.
        if (Run(kPython, probe).exitCode != 0)
            return "the Python module " + module + " is not installed (scripts/install-deps.sh installs it)";
    }
    return {};
}

RunResult RunScript(const std::string& script, const fs::path& file) {
    RunOptions options;
    // -B: the readers share a module, and no compiled copy of it belongs
    // in the source tree.
    options.args = {"-B", SourcePath("tests/generator/" + script).string(), file.string()};
    // The exit code is handed on unchecked; judging it is left to the test.
    return Run(kPython, options);
}

// Gives one more piece than there are separators, so never an empty list: "a\r\nb\r\n" cut at
// "\r\n" gives "a", "b" and "". The separator must not be empty, because find would then match at
// the same place forever.
std::vector<std::string> SplitLines(const std::string& text, std::string_view end) {
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t found; (found = text.find(end, at)) != std::string::npos; at = found + end.size())
        lines.push_back(text.substr(at, found - at));
    // The rest after the last separator, or the whole text when there was none.
    lines.push_back(text.substr(at));
    return lines;
}

std::vector<std::string> AsciiRows(const Bytes& asc) {
    std::string text = asc;
    // Both ends are tested for emptiness, since front and back of an empty string are undefined,
    // and taking out the form feed may have emptied it.
    if (!text.empty() && text.front() == '\x0C') text.erase(0, 1);
    if (!text.empty() && text.back() == '\x01') text.pop_back();
    std::vector<std::string> rows;
    // Cut before converting, while the line ends are still plain CR LF bytes. A bulletin that ends
    // with CR LF leaves an empty last row.
    for (const std::string& line : SplitLines(text, "\r\n")) rows.push_back(Cp437ToUtf8(line));
    return rows;
}

std::vector<std::string> AsciiCallers(const Bytes& asc) {
    // The caller lines stand between the two rules, each 79 characters.
    std::vector<std::string> lines = SplitLines(asc, "\r\n");
    std::vector<size_t> rules;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == std::string(79, '\xC4')) rules.push_back(i);
    // With more or fewer rules there is no telling which lines are callers, and rules[0] and
    // rules[1] below need both.
    if (rules.size() != 2) throw std::runtime_error("not a plain bulletin: " + std::to_string(rules.size()) + " rules");
    // Cuts by bytes before converting, because in CP437 one byte is one column while in UTF-8 a
    // letter may take several. A cell of blanks comes out empty: find_last_not_of gives npos, npos
    // + 1 wraps to 0, and the first erase takes everything.
    auto cell = [](const std::string& line, size_t at, size_t width) {
        std::string text = line.substr(at, width);
        text.erase(text.find_last_not_of(' ') + 1);
        text.erase(0, text.find_first_not_of(' '));
        return Cp437ToUtf8(text);
    };
    std::vector<std::string> callers;
    // The cells start at columns 0, 23, 45, 51, 58, 68 and 74. Columns 66, 67 and 73 belong to no
    // cell, and the last cell ends at 79, the width of a rule. A line too short to reach a cell's
    // start makes substr throw.
    for (size_t i = rules[0] + 1; i < rules[1]; ++i) {
        const std::string& l = lines[i];
        callers.push_back(cell(l, 0, 23) + "\t" + cell(l, 23, 22) + "\t" + cell(l, 45, 6) + "\t" + cell(l, 51, 7) + "\t" +
                          cell(l, 58, 8) + "\t" + cell(l, 68, 5) + "\t" + cell(l, 74, 5));
    }
    return callers;
}

std::vector<std::string> PageCallers(const Bytes& asc, const std::vector<std::string>& jsonLines) {
    // callers[i].member=value, the value in JSON: a number or a string
    // whose only escapes are \" and \\ (a control character shows as ?).
    std::vector<std::map<std::string, std::string>> calls;
    // The pattern must match the whole line, so JSON members outside callers, or nested deeper in
    // a caller, are passed over.
    const std::regex member(R"re(callers\[(\d+)\]\.(\w+)=(.*))re");
    for (const std::string& line : jsonLines) {
        std::smatch m;
        if (!std::regex_match(line, m, member)) continue;
        const size_t index = std::stoul(m[1]);
        // Grows to the highest index seen, so members may come in any order. An index that is
        // skipped leaves an empty map, and at("name") throws on it further down.
        if (calls.size() <= index) calls.resize(index + 1);
        std::string value = m[3];
        if (value.size() >= 2 && value.front() == '"') {
            std::string plain;
            // Runs between the outer quotes. A backslash is dropped and the character after it
            // taken as it is, so "\"Co\"" in JSON becomes "Co" with its own quotes kept. Numbers
            // skip this and stay text.
            for (size_t i = 1; i + 1 < value.size(); ++i) plain += value[i] == '\\' ? value[++i] : value[i];
            value = plain;
        }
        calls[index][m[2]] = value;
    }
    const std::vector<std::string> plain = AsciiCallers(asc);
    // The two lists are paired by position alone, so they must be equally long and in the same
    // order.
    if (plain.size() != calls.size()) throw std::runtime_error("the bulletin and the JSON list different numbers of calls");
    auto trimmed = [](std::string text) {
        text.erase(text.find_last_not_of(' ') + 1);
        text.erase(0, text.find_first_not_of(' '));
        return text;
    };
    std::vector<std::string> lines;
    for (size_t i = 0; i < calls.size(); ++i) {
        std::map<std::string, std::string>& call = calls[i];
        // Cells 0 and 1, the name and location as cut to column width, are left unused; the JSON
        // values stand in for them.
        const std::vector<std::string> cells = SplitLines(plain[i], "\t");
        std::string line = "CALLER " + trimmed(call.at("name"));
        // A member missing from the JSON drops its column. Name and calls are read with at, so a
        // call without either throws.
        if (call.contains("location")) line += "\t" + trimmed(call["location"]);
        if (call.contains("node")) line += "\t" + cells.at(2);
        if (call.contains("baud")) line += "\t" + cells.at(3);
        lines.push_back(line + "\t" + cells.at(4) + "\t" + cells.at(5) + "\t" + cells.at(6));
        // A MARK line makes the result longer than the number of calls, so its lines can't be
        // indexed by call.
        if (call.at("calls") != "1") lines.push_back("MARK " + call.at("calls") + " calls");
    }
    return lines;
}

// Sets access and modification time alike, to a whole second. The file must exist already, since
// utimensat creates nothing.
void SetModified(const fs::path& file, std::time_t time) {
    timespec times[2] = {{time, 0}, {time, 0}};
    if (utimensat(AT_FDCWD, file.c_str(), times, 0) != 0) throw std::runtime_error("utimensat failed on " + file.string());
}

void SetLogTimes(const BbsFixture& bbs, std::time_t yesterday, std::time_t today) {
    SetModified(bbs / "ezy/YESTER.BBS", yesterday);
    SetModified(bbs / "ezy/TODAY.BBS", today);
}

// Takes the month from 1 and the full year: June 2024 becomes tm_mon 5 and tm_year 124. timegm
// reads the fields as UTC, so the TZ a test sets doesn't shift the result, as it would with
// mktime.
std::time_t UtcTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return timegm(&tm);
}

// Names and places with what HTML must escape and CP437 letters to convert.
const char* const kWebBbs = R"(# Callers whose texts mean something to HTML.
[VARDO.CFG]
ezycom="ezy" ascii="txt" ansi="txt" avatar="txt" userbase="users" maxcallers=10
colours=0,2,3,4,5,6,7,8,9,10,12,13
[YESTER.BBS]
node=1 name="Jürgen Weiß" alias="Schneekönig" location="Göttingen, Germany" baud=14400 logon=2215 logoff=2250 activity=--DR----
[TODAY.BBS]
node=2 name="<script>&amp;" alias="</pre><b>" location="\"Quotes\" & <Co>" baud=0 logon=815 logoff=840 activity=NUDRSOCP
node=12 name="Clara Meyer" alias="Cee" location="Kiel, Germany" baud=9600 logon=1201 logoff=1230 activity=0
[USERS.BBS]
flags=0x00 messages=10 uploads=1 downloads=2 uploadkb=100 downloadkb=200
[SYSINFO.BBS]
totalcalls=77
)";

std::string HostileBbs() {
    std::string text = std::string("release 1.48\n") + kWebBbs;
    // Inserts after the whole line that holds start, so the new calls land in the same log section
    // as that line. It throws when kWebBbs no longer has the line, so an edit there can't silently
    // lose the hostile callers.
    auto after = [&text](std::string_view start, std::string_view lines) {
        size_t at = text.find(start);
        if (at == std::string::npos) throw std::logic_error("no line " + std::string(start));
        text.insert(text.find('\n', at) + 1, lines);
    };
    after("node=1 name=\"J",
          "node=255 name=\"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW\" alias=\"MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM\" "
          "location=\"MMMMMMMMMMMMMMMMMMMMMMMMM\" baud=1234567 logon=2359 logoff=2359 activity=NUDRSOCP\n");
    // The doubled backslashes keep the escapes as text in the description. A real zero byte here
    // would end the literal when it becomes a string_view, and the rest of the lines would be
    // lost.
    after("node=12 name=\"Clara",
          "node=3 name=\"Esc\\x1b[31mRed\\x07\" alias=\"Tab\\x09Nul\\x00End\" location=\"CR\\x0DLF\\x0ADEL\\x7F\" "
          "baud=-5 logon=900 logoff=930 activity=-U-R-O-P\n"
          "node=4 name=\"\\xB0\\xB1\\xB2\\xDB \\xC9\\xCD\\xBB \\xEA\\xF7\\xFB\" alias=\"  lead and trail  \" "
          "location=\"\\xFF\\xFFnbsp \\x80\\xE1\" baud=33600 logon=1000 logoff=1010 activity=N-------\n");
    return text;
}

}  // namespace vd::test
