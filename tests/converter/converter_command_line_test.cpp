// vdconv's command line, and its console: what ends it before anything
// is converted, --quiet, and a standard output that is gone.
#include <gtest/gtest.h>

#include "tests/converter/converter_support.h"

namespace vd::converter_test {
namespace {

// Parameters that end the program before anything is converted.
struct ParameterCase {
    std::string name;
    std::vector<std::string> args;
    int exitCode;
    std::string out;  // exactly, or (ending in "...") how it begins
    // An empty string begins any text, so the cases that leave this empty do not check standard
    // error.
    std::string err;  // how it begins
};

// GoogleTest finds this overload by the argument's type and prints the case's name instead of the
// bytes of the struct.
void PrintTo(const ParameterCase& c, std::ostream* out) { *out << c.name; }

class Parameters : public testing::TestWithParam<ParameterCase> {};

// Runs the program once in a directory holding only VARDO.CFG, then compares the exit code, the
// streams and the whole directory, so a stray backup or temporary file fails the case too.
TEST_P(Parameters, DoNotStartAConversion) {
    const ParameterCase& c = GetParam();
    TempDir dir;
    // This text would convert, so a run that went ahead would show as a changed VARDO.CFG with a
    // backup beside it.
    WriteFile(dir / kOld, kOldText);
    RunOptions options;
    options.args = c.args;
    RunResult result = RunConverterIn(dir.path(), options);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    if (c.out.ends_with("...")) {
        // Searching backwards from position 0 can match only at the start, which makes rfind a
        // prefix test. For "Usage: vdconv [OPTION]..." the last three dots are cut off and the
        // remaining 22 characters must begin the output.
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

// "UnknownAfterHelp" shows that a bad parameter outweighs a --help before it. A long option
// written with one dash gets a suggestion, while -h gets none. The names become part of the test
// names through CaseName, so they must be unique and hold no blanks or punctuation.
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
    // Only the backup is left now, and it is not taken as input: the run ends with exit code 2,
    // which the error line repeats as 002.
    RunResult missing = RunConverterIn(dir.path(), options);
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err.rfind("Runtime error 002 at ", 0), 0u) << missing.err;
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
                             // The enum value has no name member for CaseName to read, hence this
                             // function. Any value other than BrokenPipe is named "Closed", so a
                             // third value needs a branch of its own: GoogleTest refuses duplicate
                             // test names.
                             return param.param == test::StandardOutput::BrokenPipe ? std::string("BrokenPipe")
                                                                                    : std::string("Closed");
                         });

}  // namespace
}  // namespace vd::converter_test
