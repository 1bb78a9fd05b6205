// vdconv converts the text configuration of release 0.31: the record it
// writes for each form of the text, and the files it leaves.
#include <gtest/gtest.h>

#include "tests/converter/converter_support.h"

namespace vd::converter_test {
namespace {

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

}  // namespace
}  // namespace vd::converter_test
