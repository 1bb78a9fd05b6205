/*
 * Lays out a small bulletin board system on disk for the tests and makes up the text that
 * describes one. The constructor hands a description to vdbbs, which writes the data files into a
 * staging directory, and then sorts them into the directories a run expects. RunVardo starts the
 * program there, so a fixture must be built before anything is run or compared.
 */
#include "tests/support/bbs_fixture.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vd::test {

namespace fs = std::filesystem;

// The description and the emptied staging directory are removed at the end, so Snapshot and
// directory listings hold only the system's own files. A failed build throws, which stops a test
// before it can run on half a layout.
BbsFixture::BbsFixture(const std::string& description) {
    WriteFile(dir_ / "bbs.txt", description);
    RunOptions build;
    build.cwd = dir_.path();
    build.args = {"build", "bbs.txt", "staging"};
    RunResult built = Run("vdbbs", build);
    if (built.exitCode != 0) throw std::runtime_error("vdbbs build failed: " + built.err);
    fs::remove(dir_ / "bbs.txt");
    for (const char* sub : {"ezy", "users", "txt"}) fs::create_directories(dir_ / sub);
    const std::map<std::string, std::string> places = {
        {"VARDO.CFG", "."},  {"TODAY.BBS", "ezy"},   {"YESTER.BBS", "ezy"},
        {"SYSINFO.BBS", "ezy"}, {"USERS.BBS", "users"}, {"USERSEXT.BBS", "users"}};
    for (const auto& entry : fs::directory_iterator(dir_ / "staging")) {
        std::string name = entry.path().filename().string();
        // A file name that is not in the table makes at() throw, so a new kind of file from vdbbs
        // needs an entry there first.
        fs::rename(entry.path(), dir_ / places.at(name) / name);
    }
    fs::remove(dir_ / "staging");
}

// The directory and arguments in options are overwritten; its other settings reach the run as
// given.
RunResult BbsFixture::RunVardo(const std::vector<std::string>& args, RunOptions options) const {
    options.cwd = dir_.path();
    options.args = args;
    return Run("vardo", options);
}

DirSnapshot BbsFixture::Snapshot() const { return test::Snapshot(dir_.path()); }

// Fields come from the call number alone, so equal arguments give equal text. Call 5 gets node 6,
// Farid Haddad, baud 0, logon 35, logoff 40 and activity 185.
std::string GeneratedDescription(int yesterdayCalls, int todayCalls, int maxCallers) {
    static const char* names[] = {"Ann Lindqvist", "Bert Olsen", "Clara Meyer", "Dmitri Volkov", "Eva Nowak",
                                  "Farid Haddad", "Greta Holm", "Hugo Martin"};
    static const char* places[] = {"Uppsala, Sweden", "Bergen, Norway", "Kiel, Germany", "Tver, Russia",
                                   "Lodz, Poland", "Tunis, Tunisia", "Aarhus, Denmark", "Lyon, France"};
    std::ostringstream out;
    out << "[VARDO.CFG]\nezycom=\"ezy\" ascii=\"txt\" ansi=\"txt\" avatar=\"txt\" userbase=\"users\" maxcallers="
        << maxCallers << "\ncolours=15,15,1,11,1,15,15,9,7,8,15,1\n";
    int call = 0;
    // The counter is shared by both sections: after three calls yesterday, today's first is call
    // 3.
    auto calls = [&](const char* section, int count) {
        out << "[" << section << "]\n";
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
