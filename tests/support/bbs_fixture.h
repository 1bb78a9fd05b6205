#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace vd::test {

// A small BBS in a temporary directory, laid out from a description with
// the vdbbs tool: VARDO.CFG in the top directory (the current directory of
// a run), the logs and SYSINFO.BBS in ezy/, the user base in users/, and
// the bulletins going to txt/.
class BbsFixture {
public:
    // description: the text itself (not a file name).
    explicit BbsFixture(const std::string& description);

    const std::filesystem::path& root() const { return dir_.path(); }
    std::filesystem::path operator/(const std::string& relative) const { return dir_.path() / relative; }

    // A run of vardo in the root. Where VARDO_PAGES_DIR is set (CTest sets
    // it), each page a successful run wrote (--html, --html-terminal) is
    // also kept there, named after the test, for the Nu HTML Checker that
    // reads every page after the tests.
    RunResult RunVardo(const std::vector<std::string>& args = {}, RunOptions options = {}) const;

    // Every file below the root with its contents, for "nothing else changed".
    DirSnapshot Snapshot() const;

private:
    TempDir dir_;
};

// A description of a BBS whose logs hold the given numbers of calls, every
// call a little different, for the larger cases.
std::string GeneratedDescription(int yesterdayCalls, int todayCalls, int maxCallers);

std::string FixtureText(const std::string& name);  // tests/generator/fixtures/<name>.txt

}  // namespace vd::test
