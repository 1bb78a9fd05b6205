/*
 * Builds a throwaway BBS tree by running the vdbbs tool over a text description, then runs vardo
 * with the root of that tree as its current directory. The constructor has to finish the tree
 * before a run can find its configuration, logs and user base. A run that exits with 0 passes its
 * arguments to a helper that copies the pages it wrote into the directory VARDO_PAGES_DIR names,
 * if it names one. The description generator makes larger inputs in the format the constructor
 * takes, and its text depends on its arguments alone.
 */
#include "tests/support/bbs_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <sstream>
#include <string_view>

namespace vd::test {

namespace fs = std::filesystem;

BbsFixture::BbsFixture(const std::string& description) {
    WriteFile(dir_ / "bbs.txt", description);
    RunOptions build;
    build.cwd = dir_.path();
    build.args = {"build", "bbs.txt", "staging"};
    RunResult built = Run("vdbbs", build);
    // A fatal gtest assertion cannot be used in a constructor, so a failed build is thrown, with
    // the tool's own error text.
    if (built.exitCode != 0) throw std::runtime_error("vdbbs build failed: " + built.err);
    fs::remove(dir_ / "bbs.txt");
    // These come before the moves below, because a rename does not create the directory it moves
    // into.
    for (const char* sub : {"ezy", "users", "txt"}) fs::create_directories(dir_ / sub);
    const std::map<std::string, std::string> places = {
        {"VARDO.CFG", "."},  {"TODAY.BBS", "ezy"},   {"YESTER.BBS", "ezy"},
        {"SYSINFO.BBS", "ezy"}, {"USERS.BBS", "users"}, {"USERSEXT.BBS", "users"}};
    for (const auto& entry : fs::directory_iterator(dir_ / "staging")) {
        std::string name = entry.path().filename().string();
        // A built file with no entry in the table makes at() throw, so a new kind of file needs
        // its place added there.
        fs::rename(entry.path(), dir_ / places.at(name) / name);
    }
    // Removes an empty directory only: a file still in staging would make this throw.
    fs::remove(dir_ / "staging");
}

namespace {

// The files given to --html and --html-terminal, in either spelling.
std::vector<fs::path> PageFiles(const std::vector<std::string>& args) {
    std::vector<fs::path> pages;
    for (size_t i = 0; i < args.size(); ++i) {
        for (std::string_view option : {"--html", "--html-terminal"}) {
            const std::string& arg = args[i];
            // A last argument with no value after it is skipped. In the other spelling the "="
            // belongs to the prefix, so "--html" does not claim "--html-terminal=x";
            // "--html=a.html" is cut at 6 + 1 and gives "a.html".
            if (arg == option && i + 1 < args.size()) pages.emplace_back(args[i + 1]);
            else if (arg.starts_with(std::string(option) + "=")) pages.emplace_back(arg.substr(option.size() + 1));
        }
    }
    return pages;
}

void KeepPages(const fs::path& root, const std::vector<std::string>& args) {
    const char* keep = std::getenv("VARDO_PAGES_DIR");
    if (keep == nullptr || *keep == '\0') return;
    // The counter keeps pages of one process apart and the process ID those of tests running side
    // by side, as in "Suite.Test-1234-1.html".
    static std::atomic<int> kept{0};
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test != nullptr ? std::string(test->test_suite_name()) + "." + test->name() : "outside-a-test";
    // Parameterized tests have "/" in their names, which would otherwise make the copy's name a
    // path into a missing directory.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-') c = '_';
    fs::create_directories(keep);
    for (const fs::path& page : PageFiles(args)) {
        // vardo resolved a relative path against the fixture's root, not against the test's own
        // directory.
        fs::path written = page.is_absolute() ? page : root / page;
        if (!fs::is_regular_file(written)) continue;
        fs::path copy = fs::path(keep) / (name + "-" + std::to_string(getpid()) + "-" + std::to_string(++kept) + ".html");
        fs::copy_file(written, copy, fs::copy_options::overwrite_existing);
    }
}

}  // namespace

// The directory and arguments in options are overwritten; its other settings, such as the
// environment, reach the run.
RunResult BbsFixture::RunVardo(const std::vector<std::string>& args, RunOptions options) const {
    options.cwd = dir_.path();
    options.args = args;
    RunResult result = Run("vardo", options);
    if (result.exitCode == 0) KeepPages(dir_.path(), args);
    return result;
}

// The qualification is needed, since the member's name hides the free function's.
DirSnapshot BbsFixture::Snapshot() const { return test::Snapshot(dir_.path()); }

std::string GeneratedDescription(int yesterdayCalls, int todayCalls, int maxCallers) {
    static const char* names[] = {"Ann Lindqvist", "Bert Olsen", "Clara Meyer", "Dmitri Volkov", "Eva Nowak",
                                  "Farid Haddad", "Greta Holm", "Hugo Martin"};
    static const char* places[] = {"Uppsala, Sweden", "Bergen, Norway", "Kiel, Germany", "Tver, Russia",
                                   "Lodz, Poland", "Tunis, Tunisia", "Aarhus, Denmark", "Lyon, France"};
    std::ostringstream out;
    out << "[VARDO.CFG]\nezycom=\"ezy\" ascii=\"txt\" ansi=\"txt\" avatar=\"txt\" userbase=\"users\" maxcallers="
        << maxCallers << "\ncolours=15,15,1,11,1,15,15,9,7,8,15,1\n";
    // Runs on across both sections: after 3 calls of yesterday, today's first is "Call 3".
    int call = 0;
    auto calls = [&](const char* section, int count) {
        out << "[" << section << "]\n";
        // Call 7 gets node 8, baud 4800, logon 49, logoff 54 and activity 259 % 256 = 3. The times
        // wrap at 2400, so call 685 has logon 2395 and logoff 0.
        for (int i = 0; i < count; ++i, ++call) {
            // The call number in the alias makes every line tell where it came from.
            out << "node=" << (call % 9 + 1) << " name=\"" << names[call % 8] << " " << call << "\" alias=\"Call " << call
                << "\" location=\"" << places[call % 8] << "\" baud=" << (call % 5 == 0 ? 0 : 2400 * (call % 5))
                << " logon=" << (call * 7) % 2400 << " logoff=" << (call * 7 + 5) % 2400
                << " activity=" << (call * 37) % 256 << "\n";
        }
    };
    calls("YESTER.BBS", yesterdayCalls);
    calls("TODAY.BBS", todayCalls);
    out << "[USERS.BBS]\nflags=0 messages=3 uploads=1 downloads=2 uploadkb=10 downloadkb=20\n"
        << "[SYSINFO.BBS]\ntotalcalls=" << yesterdayCalls + todayCalls << "\n";
    return out.str();
}

std::string FixtureText(const std::string& name) {
    return ReadFile(SourcePath("tests/generator/fixtures/" + name + ".txt"));
}

}  // namespace vd::test
