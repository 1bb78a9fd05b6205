#pragma once

// What the tests of vdconv share: the real program run in a temporary
// directory, the release-0.31 text of a well-formed configuration and the
// record it converts to, and the files a run leaves.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "common/config_record.h"
#include "tests/support/test_support.h"

namespace vd {

void PrintTo(const ConfigRecord& r, std::ostream* out);

namespace converter_test {

namespace fs = std::filesystem;
using test::Bytes;
using test::DirSnapshot;
using test::ReadFile;
using test::RunOptions;
using test::RunResult;
using test::Snapshot;
using test::TempDir;
using test::WriteFile;

extern const std::string kBanner;
inline const std::string kOld = "VARDO.CFG";
inline const std::string kTemp = "VARDO$$$.CFG";
inline const std::string kBackup = "VARDOOLD.CFG";
inline const std::string kIsDirectory = test::kDirectoryEntry;

// The old text configuration: the lines, each followed by end.
Bytes TextFile(const std::vector<std::string>& lines, const std::string& end = "\r\n");

Bytes Encoded(const ConfigRecord& record);
ConfigRecord Decoded(const Bytes& bytes);

// Every entry of dir: a file by its contents, a directory as kIsDirectory.
// Rights taken away for a test are given back to us first.
DirSnapshot Contents(const fs::path& dir);

// A case prints as its name, in test names and in failure messages.
template <typename Case>
std::string CaseName(const testing::TestParamInfo<Case>& param) {
    return param.param.name;
}

RunResult RunConverterIn(const fs::path& dir, RunOptions options = {});

extern const std::vector<std::string> kWellFormedLines;
extern const Bytes kOldText;  // kWellFormedLines with CR LF line ends
ConfigRecord WellFormedRecord();

std::vector<std::string> WithLine(std::vector<std::string> lines, size_t lineNumber, const std::string& text);
std::vector<std::string> FirstLines(const std::vector<std::string>& lines, size_t count);

// Standard error after a conversion whose number of callers is 0: the
// bulletins would list nobody.
extern const std::string kNoCallersWarning;

// A converted file leaves exactly the new record and the old text behind.
void ExpectConverted(const Bytes& oldText, const ConfigRecord& expected);

// "Runtime error NNN at XXXX:XXXX." with the exit code as NNN and two
// groups of four upper-case hexadecimal digits.
bool IsRuntimeErrorLine(const std::string& line, int code);

}  // namespace converter_test
}  // namespace vd
