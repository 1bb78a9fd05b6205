// A board upgraded from release 0.31 whose VARDO.CFG is still the old text:
// vardo stops before it touches anything and says to run vdconv, which
// makes the record vardo then reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/bbs_fixture.h"
#include "tests/support/test_support.h"

namespace vd::test {
namespace {

namespace fs = std::filesystem;

const std::string kMessage = "VARDO.CFG is a text configuration of release 0.31: convert it with vdconv\n";

// The fixture's configuration as release 0.31 wrote it: one value a line.
std::string OldText(const std::string& firstDirectory = "ezy", const std::string& end = "\r\n") {
    std::string text;
    for (const std::string& line : {firstDirectory, std::string("txt"), std::string("txt"), std::string("txt"),
                                    std::string("users"), std::string("10")})
        text += line + end;
    for (const char* colour : {"15", "15", "1", "11", "1", "15", "15", "9", "7", "8", "15", "1"}) text += colour + end;
    return text;
}

struct OldTextCase {
    std::string name;
    std::string text;
};

void PrintTo(const OldTextCase& c, std::ostream* out) { *out << c.name; }

class OldTextConfig : public testing::TestWithParam<OldTextCase> {};

TEST_P(OldTextConfig, StopsVardoBeforeAnythingIsTouched) {
    BbsFixture bbs(FixtureText("three"));
    WriteFile(bbs / "VARDO.CFG", GetParam().text);
    const auto before = bbs.Snapshot();
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"--quiet", "-q"}}) {
        RunResult run = bbs.RunVardo(args);
        EXPECT_EQ(run.exitCode, 65) << run.err;
        EXPECT_EQ(run.err, kMessage);
        if (args.empty()) EXPECT_EQ(run.out.find("Reading"), std::string::npos) << run.out;
        else EXPECT_EQ(run.out, "");
        EXPECT_EQ(bbs.Snapshot(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Vardo, OldTextConfig,
    testing::Values(OldTextCase{"DosLineEnds", OldText()},  // shorter than a record: was a read past its end
                    OldTextCase{"LfLineEnds", OldText("ezy", "\n")},
                    // As long as a record or longer: was read as one, and failed on its paths.
                    OldTextCase{"LongerThanARecord", OldText("ezy\\" + std::string(300, 'x'))},
                    OldTextCase{"FirstLineAPosixPath", OldText("/srv/bbs/ezy")},
                    OldTextCase{"EndedByCtrlZ", OldText() + "\x1A"}),
    [](const testing::TestParamInfo<OldTextCase>& param) { return param.param.name; });

// A configuration cut short is still what it always was: a read past the
// end of the file.
TEST(OldTextConfig, ACutRecordIsNoTextConfiguration) {
    BbsFixture bbs(FixtureText("three"));
    const std::string record = ReadFile(bbs / "VARDO.CFG");
    for (size_t size : {size_t{0}, size_t{4}, size_t{317}}) {
        WriteFile(bbs / "VARDO.CFG", record.substr(0, size));
        RunResult run = bbs.RunVardo({"--quiet"});
        EXPECT_EQ(run.exitCode, 100) << size << "\n" << run.err;
        EXPECT_EQ(run.err.rfind("Runtime error 100 at ", 0), 0u) << run.err;
    }
}

// A record is read as a record even where its directories hold what ends a
// line of text: the NULs after its texts say it is none. Here the plain
// bulletin's directory is "txt", CR, LF (a name the host allows), so vardo
// must have read that directory to write there.
TEST(OldTextConfig, ARecordWithLineEndsInADirectoryIsReadAsARecord) {
    BbsFixture bbs(FixtureText("three"));
    ASSERT_EQ(bbs.RunVardo().exitCode, 0);
    const std::string bulletin = ReadFile(bbs / "txt/LASTCALL.ASC");

    std::string record = ReadFile(bbs / "VARDO.CFG");
    ASSERT_EQ(record.substr(61, 4), std::string("\x03txt"));
    record.replace(61, 6, std::string("\x05txt\r\n", 6));
    ASSERT_EQ(record.size(), 318u);
    WriteFile(bbs / "VARDO.CFG", record);
    fs::create_directory(bbs / "txt\r\n");
    RunResult run = bbs.RunVardo({"--quiet"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadFile(bbs / "txt\r\n/LASTCALL.ASC"), bulletin);
    EXPECT_EQ(ReadFile(bbs / "VARDO.CFG"), record);
}

// The way out the message names: vdconv, then vardo as ever.
TEST(OldTextConfig, AfterVdconvVardoWritesTheBulletins) {
    BbsFixture bbs(FixtureText("three"));
    const std::string record = ReadFile(bbs / "VARDO.CFG");
    ASSERT_EQ(bbs.RunVardo().exitCode, 0);
    const std::string bulletin = ReadFile(bbs / "txt/LASTCALL.ASC");
    fs::remove(bbs / "txt/LASTCALL.ASC");

    WriteFile(bbs / "VARDO.CFG", OldText());
    ASSERT_EQ(bbs.RunVardo().exitCode, 65);
    RunOptions options;
    options.cwd = bbs.root();
    RunResult converted = test::Run("vdconv", options);
    ASSERT_EQ(converted.exitCode, 0) << converted.err;
    EXPECT_EQ(converted.err, "");
    EXPECT_EQ(ReadFile(bbs / "VARDOOLD.CFG"), OldText());

    RunResult run = bbs.RunVardo();
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFile(bbs / "txt/LASTCALL.ASC"), bulletin);
}

}  // namespace
}  // namespace vd::test
