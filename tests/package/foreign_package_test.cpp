// The packages for the small boards that make deb ARCH=arm64 and
// ARCH=armhf cross-build on this machine, checked under the emulator their
// cross builds name (qemu-user, no binfmt_misc): built for their
// architecture and lintian clean, and their programs, unpacked, write on
// the demo board byte for byte what this machine's programs write, and
// vdconfig edits and saves in a real terminal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/config_record.h"
#include "tests/generator/web_pages.h"
#include "tests/package/package_support.h"
#include "tests/support/test_support.h"
#include "tests/support/tmux_session.h"

namespace vd::test {
namespace {

namespace fs = std::filesystem;

// One row of the parameter table at the end. The emulator is a command line that may carry options
// of its own, so its users split it at blanks; machine and elfClass must match readelf's wording
// exactly.
struct Foreign {
    std::string architecture;  // as Debian names it
    std::string emulator;      // the words before the program
    std::string machine;       // as readelf -h names it
    std::string elfClass;
};

// GoogleTest prints a parameter through this in its messages; it must stay in the namespace of
// Foreign to be found.
std::ostream& operator<<(std::ostream& out, const Foreign& f) { return out << f.architecture; }

// make test-cross builds the packages first and names their architectures
// here: each is checked only then, and a missing one is a failure, not a
// skip. (A package left in build-deb/ by an earlier build may be older than
// the tree.)
bool Required(const std::string& architecture) {
    const char* listed = std::getenv("VARDO_FOREIGN_PACKAGES");
    // An unset variable counts as an empty list, so that nothing is required and every
    // architecture is skipped.
    std::istringstream words(listed != nullptr ? listed : "");
    // Whole words are compared, so "arm64 armhf" names both architectures while "arm" matches
    // neither.
    for (std::string word; words >> word;)
        if (word == architecture) return true;
    return false;
}

class ForeignPackage : public testing::TestWithParam<Foreign> {
protected:
    // The order matters: whether the check was asked for comes first, since only then is a missing
    // package or tool a failure. A skip or a failed ASSERT here keeps the test's body from
    // running, so the bodies may rely on package_ and an unpacked root_.
    void SetUp() override {
        const Foreign& f = GetParam();
        if (!Required(f.architecture))
            GTEST_SKIP() << "make test-cross-" << f.architecture << " builds the package and checks it (VARDO_FOREIGN_PACKAGES="
                         << f.architecture << ")";
        package_ = PackagePath(f.architecture);
        ASSERT_FALSE(package_.empty()) << "no " << f.architecture << " package in " VD_PACKAGE_DIR;
        // The emulator's first word alone is the program to look for: "emu -L /dir" gives "emu".
        // With no blank, find returns npos and substr keeps the whole string.
        for (const std::string& tool : {std::string("dpkg-deb"), std::string("readelf"), std::string("lintian"),
                                        f.emulator.substr(0, f.emulator.find(' '))})
            ASSERT_FALSE(FindTool(tool).empty()) << tool << " is missing; scripts/install-deps.sh test " << f.architecture
                                                 << " installs it";
        // Option -x only lays out the package's files below root_; it installs nothing and runs no
        // maintainer script.
        const RunResult unpacked = RunIn(FindTool("dpkg-deb"), {"-x", package_.string(), root_.path().string()});
        ASSERT_EQ(unpacked.exitCode, 0) << Describe(unpacked);
    }

    fs::path Program(const std::string& name) const { return root_ / "usr/bin" / name; }

    // The unpacked program under the emulator, as a shell command.
    std::string Emulated(const std::string& name) const { return GetParam().emulator + " '" + Program(name).string() + "'"; }

    RunResult RunEmulated(const std::string& name, std::vector<std::string> args, const fs::path& cwd,
                          std::map<std::string, std::string> env = {}) const {
        // Builds the same command as Emulated, but as separate arguments without a shell. With the
        // emulator "emu -L /dir", the call ("vardo", {"--version"}) becomes emu with the arguments
        // -L, /dir, ROOT/usr/bin/vardo and --version.
        std::istringstream words(GetParam().emulator);
        std::vector<std::string> command;
        for (std::string word; words >> word;) command.push_back(word);
        command.push_back(Program(name).string());
        command.insert(command.end(), args.begin(), args.end());
        // RunIn takes the program apart from its arguments, so the first word is looked up on the
        // PATH and then removed from the list.
        const fs::path emulator = FindTool(command.front());
        command.erase(command.begin());
        return RunIn(emulator, command, cwd, std::move(env));
    }

    fs::path package_;
    // GoogleTest makes a new fixture object for each test, so each one unpacks the package into a
    // directory of its own.
    TempDir root_;
};

// Each entry as "MODE OWNER PATH" ("-rwxr-xr-x root/root ./usr/bin/vardo"):
// what dpkg-deb --contents says of it but its size and date.
std::set<std::string> Contents(const fs::path& package) {
    const RunResult r = RunIn(FindTool("dpkg-deb"), {"--contents", package.string()});
    EXPECT_EQ(r.exitCode, 0) << Describe(r);
    std::set<std::string> entries;
    for (const std::string& line : Lines(r.out)) {
        std::istringstream words(line);
        std::string mode, owner;
        words >> mode >> owner;
        // The tail starts at the blank before "./", which serves as the separator after the owner.
        // A symbolic link keeps its " -> target", so link targets are compared too.
        entries.insert(mode + " " + owner + line.substr(line.find(" ./")));
    }
    return entries;
}

TEST_P(ForeignPackage, HoldsWhatThisMachinesPackageHoldsBuiltForItsArchitecture) {
    const Foreign& f = GetParam();
    // Returns the first line of the field without its line feed. It uses EXPECT because ASSERT can
    // only be used in a function that returns void.
    auto field = [&](const std::string& name) {
        const RunResult r = RunIn(FindTool("dpkg-deb"), {"--field", package_.string(), name});
        EXPECT_EQ(r.exitCode, 0) << Describe(r);
        return r.out.substr(0, r.out.find('\n'));
    };
    EXPECT_EQ(field("Architecture"), f.architecture);
    EXPECT_EQ(field("Version"), VD_PROJECT_VERSION);
    // Read off the target's own libraries by dpkg-shlibdeps.
    const std::string depends = field("Depends");
    for (const char* library : {"libc6", "libstdc++6", "libtinfo6"})
        EXPECT_NE(depends.find(library), std::string::npos) << "Depends: " << depends;
    // A name such as libc6-arm64-cross would satisfy the search for "libc6" above, hence this
    // check of its own.
    EXPECT_EQ(depends.find("-cross"), std::string::npos) << "a cross toolchain's package in Depends: " << depends;

    const fs::path native = PackagePath(NativeArchitecture());
    ASSERT_FALSE(native.empty()) << "no package of this machine's architecture to compare with; make deb builds it";
    EXPECT_EQ(Contents(package_), Contents(native)) << "the same files, owners and modes";

    for (const char* program : {"vardo", "vdconfig", "vdconv", "vdbbs"}) {
        // readelf only reads the file, so a foreign program needs no emulator here.
        const RunResult r = RunIn(FindTool("readelf"), {"--file-header", "--section-headers", "--wide", Program(program).string()});
        ASSERT_EQ(r.exitCode, 0) << program << "\n" << Describe(r);
        // The blanks are readelf's column padding, and the line feed pins the end of the value, so
        // that a longer name beginning with the same letters does not match.
        EXPECT_NE(r.out.find("Machine:                           " + f.machine + "\n"), std::string::npos) << program << "\n" << r.out;
        EXPECT_NE(r.out.find("Class:                             " + f.elfClass + "\n"), std::string::npos) << program;
        EXPECT_EQ(r.out.find(".symtab"), std::string::npos) << program << " keeps its symbol table";
        EXPECT_EQ(r.out.find(".debug_"), std::string::npos) << program << " keeps debug information";
    }
}

TEST_P(ForeignPackage, LintianReportsNoErrorAndNoWarning) {
    const RunResult r = RunIn(FindTool("lintian"), {"--fail-on", "error,warning", package_.string()});
    std::string findings;
    for (const std::string& line : Lines(r.out))
        if (line.starts_with("E: ") || line.starts_with("W: ")) findings += line + "\n";
    // The findings come first so that a failure names them; the exit status also catches a lintian
    // that failed without printing such a line.
    EXPECT_EQ(findings, "");
    EXPECT_EQ(r.exitCode, 0) << Describe(r);
}

// The demo's sample BBS in dir, its logs last written at fixed times, with
// the release-0.31 configuration to be converted.
void LayOutDemoBoard(const fs::path& dir) {
    const fs::path ezy = dir / "drive_c/EZY";
    fs::create_directories(ezy / "USERBASE");
    fs::create_directories(ezy / "TXT");
    const RunResult built = RunIn(ProgramPath("vdbbs"), {"build", SourcePath("demo/sample-bbs.txt").string(), ezy.string()});
    ASSERT_EQ(built.exitCode, 0) << Describe(built);
    // vdbbs leaves all its files in one directory; the two user files move to USERBASE, which must
    // exist by now.
    for (const char* name : {"USERS.BBS", "USERSEXT.BBS"}) fs::rename(ezy / name, ezy / "USERBASE" / name);
    // The two boards are laid out at different moments, so times left to the clock could differ
    // between them. In the test's time zone these are 17:33 on the 16th and 23:07 on the 15th, so
    // neither crosses midnight.
    SetModified(ezy / "TODAY.BBS", UtcTime(2026, 12, 16, 16, 33));
    SetModified(ezy / "YESTER.BBS", UtcTime(2026, 12, 15, 22, 7));
    std::string oldConfig;
    // Lines drops each line feed, and CR LF, the DOS line ending, is put in its place.
    for (const std::string& line : Lines(ReadFile(SourcePath("demo/vardo031.cfg")))) oldConfig += line + "\r\n";
    WriteFile(dir / "VARDO.CFG", oldConfig);
}

// What one run leaves: the configuration vdconv wrote, then what vardo
// said and every file it wrote.
struct DemoOutputs {
    std::string conversion;
    std::string run;
    std::map<std::string, Bytes> files;
};

TEST_P(ForeignPackage, OnTheDemoBoardItsProgramsWriteWhatThisMachinesWrite) {
    // The time zone is written out as a POSIX rule, so it does not depend on a zone database that
    // the emulated C library might not find.
    const std::map<std::string, std::string> env = {{"TZ", "CET-1CEST,M3.5.0,M10.5.0/3"}, {"LC_ALL", "C.UTF-8"}};
    const std::vector<std::string> args = {"--title", "The Sample BBS", "--html", "page.html", "--html-terminal", "terminal.html",
                                           "--json", "calls.json", "--text", "calls.txt"};
    const std::vector<std::string> written = {"drive_c/EZY/TXT/LASTCALL.ASC", "drive_c/EZY/TXT/LASTCALL.ANS",
                                              "drive_c/EZY/TXT/LASTCALL.AVT", "page.html", "terminal.html", "calls.json",
                                              "calls.txt", "VARDO.CFG", "VARDOOLD.CFG"};
    // Takes the way to run a program as a parameter, so that both sides go through the same steps.
    // Each call has a fresh board, and the files are read into memory because the board is deleted
    // on return. vdconv goes first, as vardo is to run on the converted configuration.
    auto outputs = [&](const std::function<RunResult(const std::string&, std::vector<std::string>, const fs::path&,
                                                     std::map<std::string, std::string>)>& run) {
        TempDir board;
        LayOutDemoBoard(board.path());
        std::map<std::string, std::string> drive = env;
        drive["VARDO_DRIVE_C"] = (board / "drive_c").string();
        DemoOutputs out;
        const RunResult converted = run("vdconv", {}, board.path(), env);
        out.conversion = Describe(converted);
        const RunResult ran = run("vardo", args, board.path(), drive);
        out.run = Describe(ran);
        // A missing file becomes a marker, so that the comparison can go on and name it.
        for (const std::string& name : written) out.files[name] = fs::exists(board / name) ? ReadFile(board / name) : "(none)";
        return out;
    };
    const DemoOutputs foreign = outputs([&](const std::string& name, std::vector<std::string> a, const fs::path& cwd,
                                            std::map<std::string, std::string> e) { return RunEmulated(name, a, cwd, e); });
    const DemoOutputs native = outputs([](const std::string& name, std::vector<std::string> a, const fs::path& cwd,
                                          std::map<std::string, std::string> e) { return RunIn(ProgramPath(name), a, cwd, e); });
    EXPECT_EQ(foreign.conversion, native.conversion);
    // Equality alone would also hold if both sides failed alike, so this machine's results are
    // checked by themselves too: exit 0 here, and below files that exist and have more than 100
    // bytes.
    EXPECT_NE(native.conversion.find("exit 0\n"), std::string::npos) << native.conversion;
    EXPECT_EQ(foreign.run, native.run) << "what vardo says, and how it ends";
    EXPECT_NE(native.run.find("exit 0\n"), std::string::npos) << native.run;
    for (const std::string& name : written) {
        EXPECT_NE(native.files.at(name), "(none)") << name;
        EXPECT_GT(native.files.at(name).size(), 100u) << name;
        EXPECT_TRUE(foreign.files.at(name) == native.files.at(name)) << name << " differs from this machine's";
    }
    // The date is that of TODAY.BBS as LayOutDemoBoard set it, not the day of the test run.
    EXPECT_NE(native.files.at("page.html").find("Wednesday 16 December 2026"), std::string::npos);

    for (const char* program : {"vardo", "vdconfig", "vdconv"}) {
        const RunResult version = RunEmulated(program, {"--version"}, root_.path());
        EXPECT_EQ(version.out, std::string(program) + " " VD_PROJECT_VERSION "\n") << Describe(version);
    }
}

// One edit in a real terminal, saved with F10: the number of callers.
TEST_P(ForeignPackage, VdconfigEditsAndSavesInATerminal) {
    SKIP_WITHOUT_TMUX();
    const auto defaults = ConfigRecord::Defaults().Encode();
    // Copied into a string so that it can be written, changed at one byte and compared with the
    // file read back.
    const std::string before(defaults.begin(), defaults.end());
    // Makes the edit with one command in a fresh directory and returns the bytes of the saved
    // file.
    auto edit = [&](const std::string& command) {
        TempDir dir;
        WriteFile(dir / "VARDO.CFG", before);
        TmuxSession::Options options;
        options.cwd = dir.path();
        options.keepExitStatus = true;
        TmuxSession pane(command, options);
        // Keys are sent only once the form's bottom row is drawn. The wait is long because an
        // emulated program starts slowly, and the row is tested again below so that a timeout
        // fails with the screen shown.
        const PaneScreen form = pane.WaitForCells([](const PaneScreen& s) { return s.Row(25).starts_with(" MOVE WITH [UP]"); },
                                                  std::chrono::seconds(30));
        EXPECT_TRUE(form.Row(25).starts_with(" MOVE WITH [UP]")) << form.All();
        EXPECT_EQ(form.Row(1), " VARDO 0.40 FOR EZYCOM 1.02  -  CONFIGURATION PROGRAM                           ");
        pane.Keys({"Down", "Down", "Down", "Down", "Down", "M-d"});
        pane.Type("25");
        // F10 waits until the typed number is on the screen.
        pane.WaitForCellsText("  # of Callers 25");
        pane.Keys({"F10"});
        const std::optional<int> status = pane.WaitForExit(std::chrono::seconds(30));
        // Without an exit in time the optional is empty, which does not equal 0 either.
        EXPECT_EQ(status, 0) << pane.Cells().All();
        EXPECT_NE(pane.Cells().All().find("VDCONFIG finished."), std::string::npos) << pane.Cells().All();
        return ReadFile(dir / "VARDO.CFG");
    };
    std::string want = before;
    // The whole record is compared, so the save may change this one byte and nothing else.
    want[ConfigRecord::kMaxCallersAt] = 25;
    EXPECT_EQ(edit(Emulated("vdconfig")), want);
    EXPECT_EQ(edit("'" + ProgramPath("vdconfig").string() + "'"), want) << "this machine's vdconfig";
}

// The last argument names each instance by its architecture, as in Boards/ForeignPackage.X/arm64.
// GoogleTest accepts only letters, digits and underscores there, and each name must be unique.
INSTANTIATE_TEST_SUITE_P(Boards, ForeignPackage,
                         testing::Values(Foreign{"arm64", VD_EMULATOR_ARM64, "AArch64", "ELF64"},
                                         Foreign{"armhf", VD_EMULATOR_ARMHF, "ARM", "ELF32"}),
                         [](const testing::TestParamInfo<Foreign>& param) { return param.param.architecture; });

}  // namespace
}  // namespace vd::test
