// Runs vardo on small BBSes and compares the three bulletins byte for byte
// with the expected files in expected/<case>/. The expected files were made
// by this program and checked by eye and by the structural tests; set
// VARDO_UPDATE_EXPECTED=1 to write them anew after a deliberate change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "tests/support/bbs_fixture.h"

namespace vd::test {
namespace {

namespace fs = std::filesystem;

struct GoldenCase {
    std::string name;
    std::function<std::string()> description;
    std::vector<std::string> args;
};

std::ostream& operator<<(std::ostream& out, const GoldenCase& c) { return out << c.name; }

class BulletinGolden : public testing::TestWithParam<GoldenCase> {};

TEST_P(BulletinGolden, MatchesExpectedFiles) {
    const GoldenCase& c = GetParam();
    BbsFixture bbs(c.description());
    RunResult run = bbs.RunVardo(c.args);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("\xE2\x96\xA0 Processing successful - Vardo finished\n"), std::string::npos) << run.out;

    fs::path expectedDir = SourcePath("tests/generator/expected/" + c.name);
    bool update = std::getenv("VARDO_UPDATE_EXPECTED") != nullptr;
    for (const char* kind : {"ASC", "ANS", "AVT"}) {
        std::string file = std::string("LASTCALL.") + kind;
        std::string actual = ReadFile(bbs / "txt" / file);
        if (update) {
            fs::create_directories(expectedDir);
            WriteFile(expectedDir / file, actual);
            continue;
        }
        ASSERT_TRUE(fs::exists(expectedDir / file)) << "no expected file " << (expectedDir / file);
        EXPECT_EQ(actual, ReadFile(expectedDir / file)) << file;
    }
    // The bulletins are the only thing written, and no temporary is left.
    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(bbs / "txt")) written.push_back(entry.path().filename().string());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"LASTCALL.ANS", "LASTCALL.ASC", "LASTCALL.AVT"}));
}

// The same calls, users and system record in the files of host release
// 1.48 (128-byte calls, 320-byte USERSEXT.BBS records) give the same
// bulletins, byte for byte, as the 1.02 files above.
TEST_P(BulletinGolden, Release148FilesGiveTheSameBulletins) {
    const GoldenCase& c = GetParam();
    BbsFixture old(c.description());
    BbsFixture later("release 1.48\n" + c.description());
    // The fixture really is of the later release.
    for (const char* log : {"ezy/TODAY.BBS", "ezy/YESTER.BBS"}) {
        const uintmax_t oldSize = fs::file_size(old / log), laterSize = fs::file_size(later / log);
        EXPECT_EQ(oldSize % 106, 0u) << log;
        EXPECT_EQ(laterSize, oldSize / 106 * 128) << log;
    }
    const uintmax_t users = fs::file_size(later / "users/USERS.BBS") / 128;
    EXPECT_EQ(fs::file_size(later / "users/USERSEXT.BBS"), users * 320);

    RunResult oldRun = old.RunVardo(c.args);
    RunResult laterRun = later.RunVardo(c.args);
    ASSERT_EQ(oldRun.exitCode, 0) << oldRun.err;
    ASSERT_EQ(laterRun.exitCode, 0) << laterRun.err;
    EXPECT_EQ(laterRun.out, oldRun.out);
    for (const char* kind : {"ASC", "ANS", "AVT"}) {
        std::string file = std::string("LASTCALL.") + kind;
        std::string bulletin = ReadFile(later / "txt" / file);
        EXPECT_EQ(bulletin, ReadFile(old / "txt" / file)) << file;
        EXPECT_EQ(bulletin, ReadFile(SourcePath("tests/generator/expected/" + c.name) / file)) << file;
    }
}

std::function<std::string()> Fixture(const std::string& name) {
    return [name] { return FixtureText(name); };
}

std::function<std::string()> Generated(int yesterday, int today, int maxCallers) {
    return [=] { return GeneratedDescription(yesterday, today, maxCallers); };
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BulletinGolden,
    testing::Values(GoldenCase{"three_full", Fixture("three"), {}},
                    GoldenCase{"three_aliases", Fixture("three"), {"-a"}},
                    GoldenCase{"three_quick", Fixture("three"), {"-Q"}},
                    GoldenCase{"empty_full", Fixture("empty"), {}},
                    GoldenCase{"empty_quick", Fixture("empty"), {"-q"}},
                    GoldenCase{"edges", Fixture("edges"), {}},
                    GoldenCase{"stats", Fixture("stats"), {}},
                    GoldenCase{"colours", Fixture("colours"), {"-A", "-Q"}},
                    GoldenCase{"records_25_show_10", Generated(10, 15, 10), {}},
                    GoldenCase{"records_200", Generated(80, 120, 200), {}},
                    GoldenCase{"records_250_keep_newest_200", Generated(120, 130, 200), {}}),
    [](const testing::TestParamInfo<GoldenCase>& param) { return param.param.name; });

}  // namespace
}  // namespace vd::test
