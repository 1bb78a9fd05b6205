/*
 * Supplies a sample configuration as old text and as the record expected from it, runs vdconv in a
 * given directory and compares what it leaves. ExpectConverted ties these together: it writes the
 * text, runs the program through RunConverterIn, then checks the streams and the files that
 * Contents reads back. kWellFormedLines and WellFormedRecord describe the same configuration, so a
 * change to one needs the same change in the other.
 */
#include "tests/converter/converter_support.h"

#include <algorithm>
#include <cstdio>

namespace vd {

void PrintTo(const ConfigRecord& r, std::ostream* out) {
    *out << "{" << r.EzycomPath.text << " | " << r.AsciiPath.text << " | " << r.AnsiPath.text << " | "
         << r.AvatarPath.text << " | " << r.UserbasePath.text << " | callers " << int{r.MaxCallers} << " | colours";
    // Without int{} a uint8_t would be written as a character, so colour 13 would come out as a
    // CR.
    for (uint8_t c : r.Colours) *out << " " << int{c};
    *out << "}";
}

namespace converter_test {

const std::string kBanner = "\xE2\x96\xA0 Vardo 0.31 => 0.40 configuration file converter\r\n";

Bytes TextFile(const std::vector<std::string>& lines, const std::string& end) {
    Bytes text;
    for (const std::string& line : lines) text += line + end;
    return text;
}

Bytes Encoded(const ConfigRecord& record) {
    ConfigRecord::Bytes bytes = record.Encode();
    return Bytes(bytes.begin(), bytes.end());
}

// Input shorter than a record is filled up with zeros and longer input is cut, so a wrong length
// does not show here; ExpectConverted therefore compares the raw bytes as well.
ConfigRecord Decoded(const Bytes& bytes) {
    ConfigRecord::Bytes raw{};
    std::copy_n(bytes.begin(), std::min(bytes.size(), raw.size()), raw.begin());
    return ConfigRecord::Decode(raw);
}

DirSnapshot Contents(const fs::path& dir) { return Snapshot(dir, {.recursive = false, .reclaimRights = true}); }

RunResult RunConverterIn(const fs::path& dir, RunOptions options) {
    options.cwd = dir;
    return test::Run("vdconv", options);
}

const std::vector<std::string> kWellFormedLines = {
    "C:\\EZY", "D:\\BBS\\ASCII", "D:\\BBS\\ANSI", "D:\\BBS\\AVATAR", "C:\\EZY\\USERBASE\\\x8E",
    "25",
    "15", "14", "1", "11", "2", "13", "12", "9", "7", "8", "10", "3",
};

ConfigRecord WellFormedRecord() {
    ConfigRecord r;
    r.EzycomPath = ConfigRecord::Path("C:\\EZY");
    r.AsciiPath = ConfigRecord::Path("D:\\BBS\\ASCII");
    r.AnsiPath = ConfigRecord::Path("D:\\BBS\\ANSI");
    r.AvatarPath = ConfigRecord::Path("D:\\BBS\\AVATAR");
    r.UserbasePath = ConfigRecord::Path("C:\\EZY\\USERBASE\\\x8E");
    r.MaxCallers = 25;
    r.Colours = {15, 14, 1, 11, 2, 13, 12, 9, 7, 8, 10, 3};
    return r;
}

// Line numbers count from 1; at() throws for 0 or a number past the end.
std::vector<std::string> WithLine(std::vector<std::string> lines, size_t lineNumber, const std::string& text) {
    lines.at(lineNumber - 1) = text;
    return lines;
}

std::vector<std::string> FirstLines(const std::vector<std::string>& lines, size_t count) {
    return std::vector<std::string>(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(count));
}

const std::string kNoCallersWarning =
    "\xE2\x96\xA0 Warning: the number of callers to show (line 6) converted to 0, so the bulletins will list nobody; "
    "a blank or any other character beside the digits reads as 0. Set the number with VDCONFIG.\n";

void ExpectConverted(const Bytes& oldText, const ConfigRecord& expected) {
    TempDir dir;
    WriteFile(dir / kOld, oldText);
    RunResult result = RunConverterIn(dir.path());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, kBanner);
    EXPECT_EQ(result.err, expected.MaxCallers == 0 ? kNoCallersWarning : "");
    std::map<std::string, Bytes> after = Contents(dir.path());
    // Stops here if the file is gone, because after[kOld] below would insert an empty entry.
    ASSERT_TRUE(after.count(kOld));
    EXPECT_EQ(Decoded(after[kOld]), expected);
    std::map<std::string, Bytes> wanted = {{kOld, Encoded(expected)}, {kBackup, oldText}};
    EXPECT_EQ(after, wanted);
}

// Must stay below kWellFormedLines, since these constants are initialised from top to bottom.
const Bytes kOldText = TextFile(kWellFormedLines);

bool IsRuntimeErrorLine(const std::string& line, int code) {
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "Runtime error %03d at ", code);
    const std::string start = prefix;
    if (line.size() != start.size() + 10 || !line.starts_with(start) || line.back() != '.') return false;
    for (size_t i = start.size(); i < start.size() + 9; ++i) {
        const char c = line[i];
        const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
        if (i == start.size() + 4 ? c != ':' : !hex) return false;
    }
    return true;
}

}  // namespace converter_test
}  // namespace vd
