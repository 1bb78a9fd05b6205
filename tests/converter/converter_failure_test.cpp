// What vdconv refuses or stops at: failed steps, a file converted already,
// a missing configuration.
#include <gtest/gtest.h>

#include "tests/converter/converter_support.h"

namespace vd::converter_test {
namespace {

// A failed step stops the program: the banner, the runtime error line and a
// line naming the file, the error number as exit code, and the files as the
// failed step left them.
struct FailureCase {
    std::string name;
    // Puts the files in place; returns the directory contents expected after the run.
    std::map<std::string, Bytes> (*arrange)(const fs::path& dir, RunOptions& options);
    int exitCode;
    std::string namedFile;  // how the second error line begins
};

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
    std::string::size_type lineEnd = result.err.find('\n');
    ASSERT_NE(lineEnd, std::string::npos) << result.err;
    EXPECT_TRUE(IsRuntimeErrorLine(result.err.substr(0, lineEnd), c.exitCode)) << result.err;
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

// A missing VARDO.CFG is reported as every failed open is, and then where
// it was looked for, as vardo does.
TEST(Converter, AMissingConfigurationNamesTheDirectory) {
    TempDir dir;
    RunResult result = RunConverterIn(dir.path());
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, kBanner);
    EXPECT_TRUE(result.err.starts_with("Runtime error 002 at 0000:0010.\nCannot open VARDO.CFG")) << result.err;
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

}  // namespace
}  // namespace vd::converter_test
