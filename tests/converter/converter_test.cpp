#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "common/config_record.h"
#include "tests/support/test_support.h"

namespace vd {

void PrintTo(const ConfigRecord& r, std::ostream* out) {
    *out << "{" << r.EzycomPath.text << " | " << r.AsciiPath.text << " | " << r.AnsiPath.text << " | "
         << r.AvatarPath.text << " | " << r.UserbasePath.text << " | callers " << int{r.MaxCallers} << " | colours";
    for (uint8_t c : r.Colours) *out << " " << int{c};
    *out << "}";
}

namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::ReadFile;
using test::RunOptions;
using test::RunResult;
using test::TempDir;
using test::WriteFile;
using test::DirSnapshot;
using test::Snapshot;

const std::string kBanner = "\xE2\x96\xA0 Vardo 0.31 => 0.40 configuration file converter\r\n";
const std::string kOld = "VARDO.CFG";
const std::string kTemp = "VARDO$$$.CFG";
const std::string kBackup = "VARDOOLD.CFG";
const std::string kIsDirectory = test::kDirectoryEntry;

// The old text configuration: the lines, each followed by end.
Bytes TextFile(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
    Bytes text;
    for (const std::string& line : lines) text += line + end;
    return text;
}

Bytes Encoded(const ConfigRecord& record) {
    ConfigRecord::Bytes bytes = record.Encode();
    return Bytes(bytes.begin(), bytes.end());
}

ConfigRecord Decoded(const Bytes& bytes) {
    ConfigRecord::Bytes raw{};
    std::copy_n(bytes.begin(), std::min(bytes.size(), raw.size()), raw.begin());
    return ConfigRecord::Decode(raw);
}

// Every entry of dir: a file by its contents, a directory as kIsDirectory.
// Rights taken away for a test are given back to us first.
DirSnapshot Contents(const fs::path& dir) { return Snapshot(dir, {.recursive = false, .reclaimRights = true}); }

// A case prints as its name, in test names and in failure messages.
template <typename Case>
std::string CaseName(const testing::TestParamInfo<Case>& param) {
    return param.param.name;
}

RunResult RunConverterIn(const fs::path& dir, RunOptions options = {}) {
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

std::vector<std::string> WithLine(std::vector<std::string> lines, size_t lineNumber, const std::string& text) {
    lines.at(lineNumber - 1) = text;
    return lines;
}

std::vector<std::string> FirstLines(const std::vector<std::string>& lines, size_t count) {
    return std::vector<std::string>(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(count));
}

// Standard error after a conversion whose number of callers is 0: the
// bulletins would list nobody.
const std::string kNoCallersWarning =
    "\xE2\x96\xA0 Warning: the number of callers to show (line 6) converted to 0, so the bulletins will list nobody; "
    "a blank or any other character beside the digits reads as 0. Set the number with VDCONFIG.\n";

// A converted file leaves exactly the new record and the old text behind.
void ExpectConverted(const Bytes& oldText, const ConfigRecord& expected) {
    TempDir dir;
    WriteFile(dir / kOld, oldText);
    RunResult result = RunConverterIn(dir.path());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, kBanner);
    EXPECT_EQ(result.err, expected.MaxCallers == 0 ? kNoCallersWarning : "");
    std::map<std::string, Bytes> after = Contents(dir.path());
    ASSERT_TRUE(after.count(kOld));
    EXPECT_EQ(Decoded(after[kOld]), expected);
    std::map<std::string, Bytes> wanted = {{kOld, Encoded(expected)}, {kBackup, oldText}};
    EXPECT_EQ(after, wanted);
}

struct ConversionCase {
    std::string name;
    Bytes oldText;
    ConfigRecord expected;
};

std::vector<ConversionCase> ConversionCases() {
    const std::string longLine = "C:\\" + std::string(72, 'X');  // 75 characters
    const std::string lfText = TextFile(kWellFormedLines, "\n");
    std::vector<ConversionCase> cases;

    cases.push_back({"WellFormed", TextFile(kWellFormedLines), WellFormedRecord()});

    Bytes noFinalEnd = TextFile(kWellFormedLines);
    noFinalEnd.resize(noFinalEnd.size() - 2);
    cases.push_back({"LastLineWithoutLineEnd", noFinalEnd, WellFormedRecord()});

    cases.push_back({"CrAloneEndsLines", TextFile(kWellFormedLines, "\r"), WellFormedRecord()});

    cases.push_back({"LinesAfterTheEighteenthIgnored",
                     TextFile(kWellFormedLines) + TextFile({"99", "junk", "1"}), WellFormedRecord()});

    {
        ConfigRecord r = WellFormedRecord();
        r.EzycomPath = ConfigRecord::Path(longLine.substr(0, 60));
        r.UserbasePath = ConfigRecord::Path(longLine.substr(0, 60));
        cases.push_back({"LongDirectoryLinesCutTo60",
                         TextFile(WithLine(WithLine(kWellFormedLines, 1, longLine), 5, longLine)), r});
    }
    {
        ConfigRecord r = WellFormedRecord();
        r.AnsiPath = ConfigRecord::Path(longLine.substr(0, 60));
        cases.push_back({"SixtyCharacterDirectoryKeptWhole",
                         TextFile(WithLine(kWellFormedLines, 3, longLine.substr(0, 60))), r});
    }
    {
        // The number line keeps 255 characters: the 256th is cut off.
        ConfigRecord r = WellFormedRecord();
        r.MaxCallers = 12;
        r.Colours[0] = 1;
        std::vector<std::string> lines = WithLine(kWellFormedLines, 6, std::string(253, ' ') + "12");
        cases.push_back({"NumberLineCutAt255", TextFile(WithLine(lines, 7, std::string(254, ' ') + "12")), r});
    }
    {
        ConfigRecord r = WellFormedRecord();
        for (size_t slot = 4; slot < ConfigRecord::kSlots; ++slot) r.Colours[slot] = 0;
        cases.push_back({"TenLines", TextFile(FirstLines(kWellFormedLines, 10)), r});
    }
    {
        // What comes before the Ctrl-Z on line 9 still counts; nothing after it.
        ConfigRecord r = WellFormedRecord();
        r.Colours[2] = 12;
        for (size_t slot = 3; slot < ConfigRecord::kSlots; ++slot) r.Colours[slot] = 0;
        Bytes text = TextFile(FirstLines(kWellFormedLines, 8)) + "12\x1A" "7\r\n" +
                     TextFile(std::vector<std::string>(kWellFormedLines.begin() + 9, kWellFormedLines.end()));
        cases.push_back({"CtrlZInsideLine9", text, r});
    }
    // A file that lost its CRs on the way (dos2unix, a text-mode transfer,
    // a git checkout) reads the same as the DOS original.
    cases.push_back({"LfAloneEndsLines", lfText, WellFormedRecord()});
    {
        Bytes mixed;
        const char* ends[] = {"\r\n", "\n", "\r"};
        for (size_t i = 0; i < kWellFormedLines.size(); ++i) mixed += kWellFormedLines[i] + ends[i % 3];
        cases.push_back({"MixedLineEnds", mixed, WellFormedRecord()});
    }
    {
        // LF CR is two line ends: the empty line between them shifts the rest.
        ConfigRecord r = WellFormedRecord();
        r.AsciiPath = ConfigRecord::Path("");
        r.AnsiPath = ConfigRecord::Path("D:\\BBS\\ASCII");
        r.AvatarPath = ConfigRecord::Path("D:\\BBS\\ANSI");
        r.UserbasePath = ConfigRecord::Path("D:\\BBS\\AVATAR");
        r.MaxCallers = 0;  // the user-base line is no number
        r.Colours = {25, 15, 14, 1, 11, 2, 13, 12, 9, 7, 8, 10};
        const std::vector<std::string> afterFirst(kWellFormedLines.begin() + 1, kWellFormedLines.end());
        cases.push_back({"LfCrIsTwoLineEnds", kWellFormedLines[0] + "\n\r" + TextFile(afterFirst), r});
    }
    {
        // Directory lines are taken as they are, a tab included.
        ConfigRecord r;
        r.AsciiPath = ConfigRecord::Path("\tC:\\TAB");
        cases.push_back({"OnlyTwoLines", TextFile({"", "\tC:\\TAB"}), r});
    }
    {
        // Exactly as long as a record, but text: converted like any text.
        // Its first line begins with "/" (47), so only the text decides.
        std::vector<std::string> lines = kWellFormedLines;
        lines[0] = "/srv/bbs/";
        lines[0] += std::string(ConfigRecord::kSize - TextFile(lines).size(), 'x');
        ConfigRecord r = WellFormedRecord();
        r.EzycomPath = ConfigRecord::Path(lines[0].substr(0, 60));
        const Bytes text = TextFile(lines);
        EXPECT_EQ(text.size(), ConfigRecord::kSize);
        cases.push_back({"TextOfExactlyOneRecordsLength", text, r});
    }
    cases.push_back({"EmptyFile", "", ConfigRecord{}});
    cases.push_back({"CtrlZFirst", "\x1A" + TextFile(kWellFormedLines), ConfigRecord{}});
    return cases;
}

void PrintTo(const ConversionCase& c, std::ostream* out) { *out << c.name; }

class Conversion : public testing::TestWithParam<ConversionCase> {};

TEST_P(Conversion, WritesRecordAndKeepsOldText) { ExpectConverted(GetParam().oldText, GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(Converter, Conversion, testing::ValuesIn(ConversionCases()),
                         CaseName<ConversionCase>);

struct NumberCase {
    std::string name;
    std::string text;
    uint8_t stored;
};

void PrintTo(const NumberCase& c, std::ostream* out) { *out << c.name; }

class NumberLine : public testing::TestWithParam<NumberCase> {};

// The same text as line 6 (MaxCallers) and line 18 (colour slot 12).
TEST_P(NumberLine, StoresLowByte) {
    const NumberCase& c = GetParam();
    ConfigRecord expected = WellFormedRecord();
    expected.MaxCallers = c.stored;
    expected.Colours[11] = c.stored;
    ExpectConverted(TextFile(WithLine(WithLine(kWellFormedLines, 6, c.text), 18, c.text)), expected);
}

INSTANTIATE_TEST_SUITE_P(Converter, NumberLine,
                         testing::Values(NumberCase{"LeadingBlank", " 10", 10},
                                         NumberCase{"TrailingBlank", "10 ", 0},
                                         NumberCase{"Empty", "", 0},
                                         NumberCase{"Letters", "ten", 0},
                                         NumberCase{"LeadingTab", "\t10", 0},
                                         NumberCase{"Plus", "+7", 7},
                                         NumberCase{"Hex", "$0F", 15},
                                         NumberCase{"HexLowerCase", "$ff", 255},
                                         NumberCase{"MinusOne", "-1", 255},
                                         NumberCase{"Over255", "300", 44},
                                         NumberCase{"Exactly256", "256", 0},
                                         NumberCase{"Largest", "2147483647", 255},
                                         NumberCase{"TooLarge", "2147483648", 0},
                                         NumberCase{"SignAlone", "-", 0},
                                         NumberCase{"DollarAlone", "$", 0}),
                         CaseName<NumberCase>);

// A failed step stops the program: the banner, the runtime error line and a
// line naming the file, the error number as exit code, and the files as the
// failed step left them.
struct FailureCase {
    std::string name;
    // Puts the files in place; returns the directory contents expected after the run.
    std::function<std::map<std::string, Bytes>(const fs::path& dir, RunOptions& options)> arrange;
    int exitCode;
    std::string namedFile;  // how the second error line begins
};

const Bytes kOldText = TextFile(kWellFormedLines);

std::map<std::string, Bytes> WriteOldText(const fs::path& dir) {
    WriteFile(dir / kOld, kOldText);
    return {{kOld, kOldText}};
}

// Runs as user nobody when we are root, so that rights mean something.
void Unprivileged(const fs::path& dir, RunOptions& options) {
    test::ShareWithEveryone(dir);
    options.unprivileged = true;
}

std::vector<FailureCase> FailureCases() {
    return {
        {"NoOldFile",
         [](const fs::path&, RunOptions&) { return std::map<std::string, Bytes>{}; },
         2, "Cannot open VARDO.CFG"},
        {"OldFileIsDirectory",
         [](const fs::path& dir, RunOptions&) {
             fs::create_directory(dir / kOld);
             return std::map<std::string, Bytes>{{kOld, kIsDirectory}};
         },
         5, "Cannot open VARDO.CFG"},
        {"OldFileUnreadable",
         [](const fs::path& dir, RunOptions& options) {
             Unprivileged(dir, options);
             auto expected = WriteOldText(dir);
             fs::permissions(dir / kOld, fs::perms::none);
             return expected;
         },
         5, "Cannot open VARDO.CFG"},
        {"DirectoryNotWritable",
         [](const fs::path& dir, RunOptions& options) {
             Unprivileged(dir, options);
             auto expected = WriteOldText(dir);
             fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
             return expected;
         },
         5, "Cannot create VARDO$$$.CFG"},
        {"TempIsReadOnlyFile",
         [](const fs::path& dir, RunOptions& options) {
             Unprivileged(dir, options);
             auto expected = WriteOldText(dir);
             WriteFile(dir / kTemp, "left over");
             fs::permissions(dir / kTemp, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
             expected[kTemp] = "left over";
             return expected;
         },
         5, "Cannot create VARDO$$$.CFG"},
        {"TempIsDirectory",
         [](const fs::path& dir, RunOptions&) {
             auto expected = WriteOldText(dir);
             fs::create_directory(dir / kTemp);
             expected[kTemp] = kIsDirectory;
             return expected;
         },
         5, "Cannot create VARDO$$$.CFG"},
        {"DiskFull",
         [](const fs::path& dir, RunOptions& options) {
             options.fileSizeLimit = 100;
             auto expected = WriteOldText(dir);
             expected[kTemp] = Encoded(WellFormedRecord()).substr(0, 100);
             return expected;
         },
         101, "Cannot write VARDO$$$.CFG"},
        {"BackupExists",
         [](const fs::path& dir, RunOptions&) {
             auto expected = WriteOldText(dir);
             WriteFile(dir / kBackup, "an earlier backup\r\n");
             expected[kBackup] = "an earlier backup\r\n";
             expected[kTemp] = Encoded(WellFormedRecord());
             return expected;
         },
         5, "Cannot rename VARDO.CFG"},
        {"FinalNameTaken",
         [](const fs::path& dir, RunOptions&) {
             // DOS names match regardless of case, so vardo.cfg holds the
             // name VARDO.CFG once the old file has moved; it is not replaced.
             auto expected = WriteOldText(dir);
             WriteFile(dir / "vardo.cfg", "someone else's");
             return std::map<std::string, Bytes>{{"vardo.cfg", "someone else's"},
                                                 {kBackup, kOldText},
                                                 {kTemp, Encoded(WellFormedRecord())}};
         },
         5, "Cannot rename VARDO$$$.CFG"},
    };
}

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class Failure : public testing::TestWithParam<FailureCase> {};

TEST_P(Failure, StopsAtFailedStep) {
    const FailureCase& c = GetParam();
    TempDir dir;
    RunOptions options;
    std::map<std::string, Bytes> expected = c.arrange(dir.path(), options);
    RunResult result = RunConverterIn(dir.path(), options);

    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    EXPECT_EQ(result.out, kBanner);
    char firstLine[64];
    std::snprintf(firstLine, sizeof firstLine, "Runtime error %03d at [0-9A-F]{4}:[0-9A-F]{4}\\.", c.exitCode);
    std::string::size_type lineEnd = result.err.find('\n');
    ASSERT_NE(lineEnd, std::string::npos) << result.err;
    EXPECT_TRUE(std::regex_match(result.err.substr(0, lineEnd), std::regex(firstLine))) << result.err;
    EXPECT_EQ(result.err.compare(lineEnd + 1, c.namedFile.size(), c.namedFile), 0) << result.err;
    EXPECT_EQ(Contents(dir.path()), expected);
}

INSTANTIATE_TEST_SUITE_P(Converter, Failure, testing::ValuesIn(FailureCases()),
                         CaseName<FailureCase>);

// A second run finds the record of the first: nothing is converted again,
// every file stays as the first run left it, and the run succeeds, as an
// upgrade script that runs vdconv twice expects.
TEST(Converter, SecondRunLeavesTheConvertedFileAlone) {
    TempDir dir;
    WriteFile(dir / kOld, kOldText);
    ASSERT_EQ(RunConverterIn(dir.path()).exitCode, 0);
    const std::map<std::string, Bytes> converted = Contents(dir.path());

    RunResult result = RunConverterIn(dir.path());
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, kBanner);
    EXPECT_EQ(result.err,
              "\xE2\x96\xA0 VARDO.CFG is already a 0.40 configuration record; nothing was converted or changed. "
              "Edit it with VDCONFIG.\n");
    EXPECT_EQ(Contents(dir.path()), converted);
}

struct RecordCase {
    std::string name;
    Bytes record;
};

void PrintTo(const RecordCase& c, std::ostream* out) { *out << c.name; }

std::vector<RecordCase> RecordCases() {
    ConfigRecord full = WellFormedRecord();
    full.EzycomPath = ConfigRecord::Path(std::string(60, 'E'));
    full.UserbasePath = ConfigRecord::Path("/srv/bbs/users");
    full.MaxCallers = 13;                        // a CR where a line could end
    full.Colours = {10, 13, 26, 0, 1, 2, 3, 4, 5, 6, 7, 8};  // LF, CR and Ctrl-Z
    Bytes junkAfterTexts = Encoded(WellFormedRecord());
    std::fill(junkAfterTexts.begin() + 1 + 6, junkAfterTexts.begin() + 61, '\r');  // not significant
    // Crafted, or made by the DOS converter from a file of LF line ends:
    // the NULs after the texts say record.
    ConfigRecord lineEnds = WellFormedRecord();
    lineEnds.EzycomPath = ConfigRecord::Path("C:\\EZY\r\n");
    lineEnds.AvatarPath = ConfigRecord::Path("C:\\EZY\nTXT\x1A");
    return {
        {"EditorDefaults", Encoded(ConfigRecord::Defaults())},
        {"LineEndBytesOutsideTheTexts", Encoded(full)},
        {"LineEndsAfterADirectorysText", junkAfterTexts},
        {"AllZero", Bytes(ConfigRecord::kSize, '\0')},
        {"LineEndsInsideDirectoriesTexts", Encoded(lineEnds)},
    };
}

class AlreadyConverted : public testing::TestWithParam<RecordCase> {};

// No backup, no temporary: without the check the record would be read as
// text and turned into junk. Nothing is wrong, so the exit status is 0.
TEST_P(AlreadyConverted, StopsAndWritesNothing) {
    TempDir dir;
    WriteFile(dir / kOld, GetParam().record);
    RunOptions options;
    options.args = {"--quiet"};
    RunResult result = RunConverterIn(dir.path(), options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("already a 0.40 configuration record"), std::string::npos) << result.err;
    std::map<std::string, Bytes> wanted = {{kOld, GetParam().record}};
    EXPECT_EQ(Contents(dir.path()), wanted);
}

INSTANTIATE_TEST_SUITE_P(Converter, AlreadyConverted, testing::ValuesIn(RecordCases()), CaseName<RecordCase>);

// Parameters that end the program before anything is converted.
struct ParameterCase {
    std::string name;
    std::vector<std::string> args;
    int exitCode;
    std::string out;  // exactly, or (ending in "...") how it begins
    std::string err;  // how it begins
};

void PrintTo(const ParameterCase& c, std::ostream* out) { *out << c.name; }

class Parameters : public testing::TestWithParam<ParameterCase> {};

TEST_P(Parameters, DoNotStartAConversion) {
    const ParameterCase& c = GetParam();
    TempDir dir;
    WriteFile(dir / kOld, kOldText);
    RunOptions options;
    options.args = c.args;
    RunResult result = RunConverterIn(dir.path(), options);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    if (c.out.ends_with("...")) {
        EXPECT_EQ(result.out.rfind(c.out.substr(0, c.out.size() - 3), 0), 0u) << result.out;
    } else {
        EXPECT_EQ(result.out, c.out);
    }
    EXPECT_EQ(result.err.rfind(c.err, 0), 0u) << result.err;
    if (c.exitCode != 0) {
        EXPECT_NE(result.err.find("Try 'vdconv --help'"), std::string::npos) << result.err;
    }
    std::map<std::string, Bytes> wanted = {{kOld, kOldText}};
    EXPECT_EQ(Contents(dir.path()), wanted);
}

INSTANTIATE_TEST_SUITE_P(
    Converter, Parameters,
    testing::Values(ParameterCase{"Help", {"--help"}, 0, "Usage: vdconv [OPTION]...", ""},
                    ParameterCase{"HelpWithQuiet", {"--quiet", "--help"}, 0, "Usage: vdconv [OPTION]...", ""},
                    ParameterCase{"Version", {"--version"}, 0, "vdconv 0.40\n", ""},
                    ParameterCase{"UnknownLongOption", {"--bogus"}, 64, "", "vdconv: unknown option '--bogus'\n"},
                    ParameterCase{"UnknownAfterHelp", {"--help", "--force"}, 64, "", "vdconv: unknown option '--force'\n"},
                    ParameterCase{"DoubleDash", {"--"}, 64, "", "vdconv: unknown option '--'\n"},
                    ParameterCase{"QuietWithAValue", {"--quiet=yes"}, 64, "", "vdconv: option '--quiet' takes no value\n"},
                    ParameterCase{"AFileName", {"VARDO.CFG"}, 64, "", "vdconv: unexpected parameter 'VARDO.CFG'\n"},
                    ParameterCase{"DosHelpSwitch", {"/?"}, 64, "", "vdconv: unexpected parameter '/?'\n"},
                    ParameterCase{"ShortHelpSwitch", {"-h"}, 64, "", "vdconv: unexpected parameter '-h'\n"},
                    ParameterCase{"LongOptionWithOneDash", {"-quiet"}, 64, "",
                                  "vdconv: unexpected parameter '-quiet' (did you mean --quiet?)\n"},
                    ParameterCase{"HelpWithOneDash", {"-help"}, 64, "",
                                  "vdconv: unexpected parameter '-help' (did you mean --help?)\n"}),
    CaseName<ParameterCase>);

TEST(Converter, QuietWritesNothingToStandardOutput) {
    TempDir dir;
    WriteFile(dir / kOld, kOldText);
    RunOptions options;
    options.args = {"--quiet"};
    RunResult result = RunConverterIn(dir.path(), options);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    std::map<std::string, Bytes> wanted = {{kOld, Encoded(WellFormedRecord())}, {kBackup, kOldText}};
    EXPECT_EQ(Contents(dir.path()), wanted);

    // A failure is reported as before, on standard error only.
    fs::remove(dir / kOld);
    RunResult missing = RunConverterIn(dir.path(), options);
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err.rfind("Runtime error 002 at ", 0), 0u) << missing.err;
}

// The old release's text with "10 " on line 6: the number rule reads the
// trailing blank as a bad number, 0, and the record gets 0 as the old
// release did; the warning says what that means.
TEST(Converter, WarnsWhenNoCallersWouldBeListed) {
    TempDir dir;
    const Bytes text = TextFile(WithLine(kWellFormedLines, 6, "10 "));
    WriteFile(dir / kOld, text);
    RunOptions options;
    options.args = {"--quiet"};
    RunResult result = RunConverterIn(dir.path(), options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, kNoCallersWarning);
    ConfigRecord expected = WellFormedRecord();
    expected.MaxCallers = 0;
    std::map<std::string, Bytes> wanted = {{kOld, Encoded(expected)}, {kBackup, text}};
    EXPECT_EQ(Contents(dir.path()), wanted);
}

// A missing VARDO.CFG is reported as every failed open is, and then where
// it was looked for, as vardo does.
TEST(Converter, AMissingConfigurationNamesTheDirectory) {
    TempDir dir;
    RunResult result = RunConverterIn(dir.path());
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, kBanner);
    EXPECT_TRUE(std::regex_search(result.err, std::regex("^Runtime error 002 at 0000:0010\\.\nCannot open VARDO\\.CFG")))
        << result.err;
    EXPECT_TRUE(result.err.ends_with("\nNo VARDO.CFG in " + fs::canonical(dir.path()).string() +
                                     ": run vdconv in the directory that holds the text configuration of release 0.31.\n"))
        << result.err;
    EXPECT_TRUE(Contents(dir.path()).empty());
}

// A record with bytes after it is a record, as vardo and vdconfig read it:
// converting it as text would make junk of it.
TEST(Converter, ARecordWithBytesAfterItIsLeftAlone) {
    TempDir dir;
    const Bytes longer = Encoded(WellFormedRecord()) + "more";
    WriteFile(dir / kOld, longer);
    RunResult result = RunConverterIn(dir.path());
    EXPECT_EQ(result.exitCode, 0);
    std::map<std::string, Bytes> wanted = {{kOld, longer}};
    EXPECT_EQ(Contents(dir.path()), wanted);
}

class ConsoleGone : public testing::TestWithParam<test::StandardOutput> {};

// A reader that went away, or no standard output at all, changes nothing
// of the conversion.
TEST_P(ConsoleGone, TheConversionIsComplete) {
    TempDir dir;
    WriteFile(dir / kOld, kOldText);
    RunOptions options;
    options.standardOutput = GetParam();
    RunResult result = RunConverterIn(dir.path(), options);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    std::map<std::string, Bytes> wanted = {{kOld, Encoded(WellFormedRecord())}, {kBackup, kOldText}};
    EXPECT_EQ(Contents(dir.path()), wanted);
}

INSTANTIATE_TEST_SUITE_P(Converter, ConsoleGone,
                         testing::Values(test::StandardOutput::BrokenPipe, test::StandardOutput::Closed),
                         [](const testing::TestParamInfo<test::StandardOutput>& param) {
                             return param.param == test::StandardOutput::BrokenPipe ? std::string("BrokenPipe")
                                                                                    : std::string("Closed");
                         });

}  // namespace
}  // namespace vd
