// The Debian package that make deb builds, checked as a sysop receives it:
// what it holds, what lintian says of it, and the programs, manual pages
// and systemd units unpacked into a scratch root.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/package/package_support.h"
#include "tests/support/second_account.h"
#include "tests/support/test_support.h"

namespace vd::test {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kPrograms = {"vardo", "vdconfig", "vdconv", "vdbbs", "vdkeytest"};
// The commented settings file, the sample board and the units' example
// drop-in, for a sysop to copy or try.
const std::vector<std::string> kExamples = {"VARDO.INI",       "sample-bbs.txt", "sample-network.txt",
                                            "vardo031.cfg",    "sample-board.sh", "override.conf"};
const std::vector<std::string> kUnits = {"vardo@.service", "vardo@.path", "vardo@.timer"};
// An instance as a sysop names one: systemd-escape --path /srv/bbs/EZY.
constexpr const char* kInstance = "srv-bbs-EZY";

// make test builds the package first and sets this, so that a missing
// package or tool there is a failure, not a skip.
bool PackageRequired() { return std::getenv("VARDO_PACKAGE_REQUIRED") != nullptr; }

// Binds the tool to var, or ends the test: skipped on a developer's
// machine, failed under make test, which installs every tool.
#define REQUIRE_TOOL(var, name, debianPackage)                                                     \
    const fs::path var = FindTool(name);                                                          \
    if (var.empty()) {                                                                            \
        if (PackageRequired()) FAIL() << name << " is missing; make test installs " debianPackage; \
        GTEST_SKIP() << name << " is not installed (Debian package " debianPackage ")";           \
    }

std::string Trim(const std::string& s) {
    size_t first = s.find_first_not_of(" \t\n");
    size_t last = s.find_last_not_of(" \t\n");
    return first == std::string::npos ? "" : s.substr(first, last - first + 1);
}

class Package : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // This machine's own; make deb ARCH=... leaves others beside it.
        package_ = PackagePath(NativeArchitecture());
        fs::path dpkgDeb = FindTool("dpkg-deb");
        if (package_.empty() || dpkgDeb.empty()) return;
        root_ = std::make_unique<TempDir>();
        RunResult r = RunIn(dpkgDeb, {"-x", package_.string(), root_->path().string()});
        if (r.exitCode != 0) {
            extractError_ = Describe(r);
            root_.reset();
        }
    }
    static void TearDownTestSuite() { root_.reset(); }

    void SetUp() override {
        if (package_.empty()) {
            if (PackageRequired()) FAIL() << "no package in " VD_PACKAGE_DIR ", although make test builds one first";
            GTEST_SKIP() << "no package in " VD_PACKAGE_DIR "; make deb builds one";
        }
    }

    // The package unpacked as dpkg would install it, for the tests that
    // run what it holds.
    static const fs::path& Root() { return root_->path(); }
    static bool Unpacked() { return root_ != nullptr; }

    static fs::path package_;
    static std::unique_ptr<TempDir> root_;
    static std::string extractError_;
};

fs::path Package::package_;
std::unique_ptr<TempDir> Package::root_;
std::string Package::extractError_;

#define REQUIRE_UNPACKED()                                                   \
    REQUIRE_TOOL(dpkgDeb_, "dpkg-deb", "dpkg");                             \
    ASSERT_TRUE(Unpacked()) << "dpkg-deb -x failed:\n" << extractError_;

TEST_F(Package, HoldsTheProgramsTheirPagesTheDocumentationAndTheUnits) {
    REQUIRE_TOOL(dpkgDeb, "dpkg-deb", "dpkg");
    RunResult r = RunIn(dpkgDeb, {"--contents", package_.string()});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);

    std::set<std::string> files;  // "/usr/bin/vardo"; directories end in "/"
    for (const std::string& line : Lines(r.out)) {
        size_t dot = line.find(" ./");
        ASSERT_NE(dot, std::string::npos) << line;
        std::string path = line.substr(dot + 2);
        if (size_t arrow = path.find(" -> "); arrow != std::string::npos) path.resize(arrow);
        files.insert(path);
        EXPECT_EQ(path.find("_tests"), std::string::npos) << "a test program in the package: " << path;
    }
    // Documentation may be compressed, as debhelper does with larger files.
    auto holds = [&](const std::string& path) { return files.count(path) + files.count(path + ".gz") > 0; };

    std::vector<std::string> expected = {"/usr/share/doc/vardo/README.md", "/usr/share/doc/vardo/copyright",
                                         "/usr/share/doc/vardo/changelog", "/etc/default/vardo"};
    for (const std::string& program : kPrograms) {
        expected.push_back("/usr/bin/" + program);
        expected.push_back("/usr/share/man/man1/" + program + ".1");
    }
    for (const std::string& unit : kUnits) expected.push_back("/lib/systemd/system/" + unit);
    // Uncompressed: they are used as they are.
    for (const std::string& example : kExamples) EXPECT_EQ(files.count("/usr/share/doc/vardo/examples/" + example), 1u) << example;
    for (const auto& entry : fs::recursive_directory_iterator(SourcePath("docs")))
        if (entry.is_regular_file())
            expected.push_back("/usr/share/doc/vardo/docs/" + fs::relative(entry.path(), SourcePath("docs")).string());
    for (const std::string& path : expected) EXPECT_TRUE(holds(path)) << path << " is not in the package\n" << r.out;

    // The tools for development and benchmarks stay out.
    for (const char* tool : {"vdbenchdata", "vdbenchrun"})
        EXPECT_FALSE(holds(std::string("/usr/bin/") + tool)) << tool << " is in the package";
}

TEST_F(Package, ControlNamesThePackageItsVersionAndTheLibrariesItLinks) {
    REQUIRE_TOOL(dpkgDeb, "dpkg-deb", "dpkg");
    auto field = [&](const std::string& name) {
        RunResult r = RunIn(dpkgDeb, {"--field", package_.string(), name});
        EXPECT_EQ(r.exitCode, 0) << Describe(r);
        return Trim(r.out);
    };
    EXPECT_EQ(field("Package"), "vardo");
    EXPECT_EQ(field("Version"), VD_PROJECT_VERSION) << "debian/changelog and the project's version differ";
    // Worked out from the programs by dpkg-shlibdeps: the C and C++
    // runtime and the terminfo library vdconfig draws through; and SQLite,
    // which keeps vardo's history and is opened only for it, named in
    // debian/control. (vardo has inih's parser built in.)
    std::string depends = field("Depends");
    for (const char* library : {"libc6", "libstdc++6", "libtinfo6", "libsqlite3-0"})
        EXPECT_NE(depends.find(library), std::string::npos) << "Depends: " << depends;
    EXPECT_EQ(depends.find("libgtest"), std::string::npos) << "Depends: " << depends;
}

TEST_F(Package, ProgramsAreStripped) {
    REQUIRE_UNPACKED();
    REQUIRE_TOOL(readelf, "readelf", "binutils");
    for (const std::string& program : kPrograms) {
        RunResult r = RunIn(readelf, {"--section-headers", "--wide", (Root() / "usr/bin" / program).string()});
        ASSERT_EQ(r.exitCode, 0) << program << "\n" << Describe(r);
        EXPECT_NE(r.out.find(".text"), std::string::npos) << program << ": no sections read\n" << r.out;
        EXPECT_EQ(r.out.find(".symtab"), std::string::npos) << program << " keeps its symbol table";
        EXPECT_EQ(r.out.find(".debug_"), std::string::npos) << program << " keeps debug information";
    }
}

TEST_F(Package, LintianReportsNoErrorAndNoWarning) {
    REQUIRE_TOOL(lintian, "lintian", "lintian");
    RunResult r = RunIn(lintian, {"--fail-on", "error,warning", package_.string()});
    std::string findings;
    for (const std::string& line : Lines(r.out))
        if (line.starts_with("E: ") || line.starts_with("W: ")) findings += line + "\n";
    EXPECT_EQ(findings, "") << "lintian (a warning that stays belongs in the README, with why)";
    EXPECT_EQ(r.exitCode, 0) << Describe(r);
}

TEST_F(Package, InstalledProgramsRunAndWriteTheSameBulletinsAsTheBuild) {
    REQUIRE_UNPACKED();
    const fs::path bin = Root() / "usr/bin";

    for (const char* program : {"vardo", "vdconfig", "vdconv"}) {
        RunResult version = RunIn(bin / program, {"--version"});
        EXPECT_EQ(version.exitCode, 0) << Describe(version);
        EXPECT_EQ(version.out, std::string(program) + " " VD_PROJECT_VERSION "\n") << Describe(version);
    }
    RunResult help = RunIn(bin / "vardo", {"-?"});
    EXPECT_EQ(help.exitCode, 249) << Describe(help);
    EXPECT_NE(help.out.find("Command line parameters:"), std::string::npos) << Describe(help);

    // vdconfig and vdkeytest need a terminal; that they get as far as
    // saying so shows that their libraries were found.
    for (const char* program : {"vdconfig", "vdkeytest"}) {
        RunResult terminal = RunIn(bin / program, {});
        EXPECT_NE((terminal.out + terminal.err).find("must be run in a terminal"), std::string::npos) << Describe(terminal);
    }

    // The sample board as the package has it, laid out by its example
    // script with the installed vdbbs, configured by the installed vdconv
    // from the old configuration beside it, and its bulletins written by
    // the installed vardo: nothing of the source tree is needed.
    TempDir scratch;
    const fs::path bbs = scratch / "sample";
    RunResult laidOut = RunIn(Root() / "usr/share/doc/vardo/examples/sample-board.sh", {bbs.string()}, scratch.path(),
                              {{"VARDO_BIN", bin.string()}});
    ASSERT_EQ(laidOut.exitCode, 0) << Describe(laidOut);
    ASSERT_EQ(fs::file_size(bbs / "VARDO.CFG"), 318u);
    const fs::path ezy = bbs / "drive_c/EZY";
    auto bulletins = [&] {
        std::vector<Bytes> files;
        for (const char* name : {"LASTCALL.ASC", "LASTCALL.ANS", "LASTCALL.AVT"}) files.push_back(ReadFile(ezy / "TXT" / name));
        return files;
    };
    std::vector<Bytes> fromPackage = bulletins();
    EXPECT_NE(ReadFile(bbs / "lastcallers.html").find("<h1>The Sample BBS</h1>"), std::string::npos);
    const std::map<std::string, std::string> drive = {{"VARDO_DRIVE_C", (bbs / "drive_c").string()}};
    RunResult developers = RunIn(ProgramPath("vardo"), {"--title", "The Sample BBS"}, bbs, drive);
    ASSERT_EQ(developers.exitCode, 0) << Describe(developers);
    std::vector<Bytes> fromBuild = bulletins();
    for (size_t i = 0; i < fromBuild.size(); ++i) {
        EXPECT_GT(fromPackage[i].size(), 1000u);
        EXPECT_TRUE(fromPackage[i] == fromBuild[i]) << "bulletin " << i << " differs between the package and the build";
    }
}

TEST_F(Package, ManualPagesFormatWithoutWarnings) {
    REQUIRE_UNPACKED();
    REQUIRE_TOOL(man, "man", "man-db");
    for (const std::string& program : kPrograms) {
        fs::path page = Root() / "usr/share/man/man1" / (program + ".1.gz");
        ASSERT_TRUE(fs::exists(page)) << page;
        RunOptions options;
        options.args = {"--warnings", "-l", page.string()};
        options.env = {{"MANWIDTH", "80"}, {"LC_ALL", "C.UTF-8"}, {"MANPAGER", "cat"}, {"PAGER", "cat"}};
        RunResult r = test::Run(man.string(), options);
        EXPECT_EQ(r.exitCode, 0) << program << "\n" << Describe(r);
        EXPECT_EQ(r.err, "") << program << ": groff's warnings";
        std::string title = program;
        for (char& c : title) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_NE(r.out.find(title + "(1)"), std::string::npos) << program << "\n" << r.out;
        EXPECT_NE(r.out.find("NAME\n       " + program + " "), std::string::npos) << program << "\n" << r.out;
    }
}

// The units as the package installs them, checked by systemd itself in the
// scratch root; the host's own units are copied beside them, so that the
// targets they are ordered against exist there too.
class PackageUnits : public Package {
protected:
    void SetUp() override {
        Package::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(Unpacked()) << "dpkg-deb -x failed:\n" << extractError_;
        const fs::path units = Root() / "lib/systemd/system";
        for (const fs::path host : {"/lib/systemd/system", "/usr/lib/systemd/system"}) {
            std::error_code ec;
            for (const auto& entry : fs::directory_iterator(host, ec)) {
                fs::path target = units / entry.path().filename();
                if (!fs::exists(fs::symlink_status(target)))
                    fs::copy(entry.path(), target, fs::copy_options::copy_symlinks | fs::copy_options::recursive);
            }
        }
    }

    std::vector<std::string> Instances() const {
        std::vector<std::string> names;
        for (const std::string& unit : kUnits) names.push_back("vardo@" + std::string(kInstance) + unit.substr(6));
        return names;
    }
};

TEST_F(PackageUnits, SystemdVerifiesServicePathAndTimer) {
    REQUIRE_TOOL(analyze, "systemd-analyze", "systemd");
    std::vector<std::string> args = {"verify", "--man=no", "--root=" + Root().string()};
    for (const std::string& name : Instances()) args.push_back(name);
    RunResult r = RunIn(analyze, args);
    EXPECT_EQ(r.exitCode, 0) << Describe(r);
    // A directive systemd does not know is only a warning to it; here it
    // is a fault.
    EXPECT_EQ(r.out + r.err, "") << "systemd-analyze verify";
}

TEST_F(PackageUnits, ServiceExposesLittleToTheSystem) {
    REQUIRE_TOOL(analyze, "systemd-analyze", "systemd");
    // An overall exposure of 2.0 or less on systemd's scale of 0 to 10.
    RunResult r = RunIn(analyze, {"security", "--offline=yes", "--threshold=20", "--root=" + Root().string(),
                                  "vardo@" + std::string(kInstance) + ".service"});
    EXPECT_EQ(r.exitCode, 0) << Describe(r);
    EXPECT_NE(r.out.find("Overall exposure level"), std::string::npos) << Describe(r);
}

// The service as the package installs it names no account: started as
// root, vardo takes the board owner's rights itself, and the unit's
// sandbox must leave it the capabilities that takes. systemd does not run
// as PID 1 here to start the service, so the installed vardo is started
// as the unit starts it, with the unit's own capability bounding set and
// no new privileges (setpriv), in a board of another account, with the
// history that the default environment file turns on: the bulletins and
// the new history are that account's. With no capability at all, as a
// sandbox that forgot them, the switch is refused (exit 5) and nothing
// written.
TEST_F(PackageUnits, TheServiceTakesTheBoardOwnersRightsWithoutAnAccountOfItsOwn) {
    REQUIRE_TOOL(setpriv, "setpriv", "util-linux");
    const std::string service = ReadFile(Root() / "lib/systemd/system/vardo@.service");
    std::map<std::string, std::string> settings;  // the last of each directive
    for (const std::string& line : Lines(service))
        if (!line.empty() && line[0] != '#' && line.find('=') != std::string::npos)
            settings[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
    EXPECT_EQ(settings.count("User"), 0u) << "the unit names an account that a fresh install does not have";
    EXPECT_EQ(settings.count("DynamicUser"), 0u);
    EXPECT_EQ(settings["NoNewPrivileges"], "yes");
    ASSERT_EQ(settings["ExecStart"].rfind("/usr/bin/vardo ", 0), 0u) << settings["ExecStart"];
    // The history, kept beside VARDO.CFG in the board's directory, which
    // the sandbox lets it write.
    EXPECT_NE(settings["ExecStart"].find(" $VARDO_HISTORY "), std::string::npos) << settings["ExecStart"];
    EXPECT_EQ(settings["ReadWritePaths"], "%f");
    std::vector<std::string> history;
    for (const std::string& line : Lines(ReadFile(Root() / "etc/default/vardo")))
        if (line.starts_with("VARDO_HISTORY=")) {
            std::istringstream words(line.substr(14));
            for (std::string word; words >> word;) history.push_back(word);
        }
    EXPECT_EQ(history, std::vector<std::string>{"--history"}) << "a new instance keeps the board's history";

    // "CAP_SETUID CAP_SETGID" as setpriv spells the set: "-all,+setuid,+setgid".
    std::string bounding = "-all";
    std::istringstream capabilities(settings["CapabilityBoundingSet"]);
    for (std::string capability; capabilities >> capability;) {
        ASSERT_EQ(capability.rfind("CAP_", 0), 0u) << capability;
        std::string name = capability.substr(4);
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        bounding += ",+" + name;
    }
    if (geteuid() != 0 || !WhyNoSecondAccount().empty()) {
        std::string why = geteuid() != 0 ? "not root" : WhyNoSecondAccount();
        if (PackageRequired() && geteuid() == 0) FAIL() << why;
        GTEST_SKIP() << why;
    }
    const Account& owner = SecondAccount();

    TempDir scratch;
    ShareWithEveryone(scratch.path());
    const fs::path bbs = scratch / "board";
    RunResult laidOut = RunIn(Root() / "usr/share/doc/vardo/examples/sample-board.sh", {bbs.string()}, scratch.path(),
                              {{"VARDO_BIN", (Root() / "usr/bin").string()}});
    ASSERT_EQ(laidOut.exitCode, 0) << Describe(laidOut);
    const fs::path txt = bbs / "drive_c/EZY/TXT";
    for (const char* name : {"LASTCALL.ASC", "LASTCALL.ANS", "LASTCALL.AVT"}) fs::remove(txt / name);
    // A board without a history yet (the example makes one up).
    fs::remove(bbs / "VARDO.DB");
    GiveTo(bbs, owner);

    const std::map<std::string, std::string> drive = {{"VARDO_DRIVE_C", (bbs / "drive_c").string()}};
    auto asTheUnitStartsIt = [&](const std::string& boundingSet) {
        std::vector<std::string> args = {"--bounding-set=" + boundingSet, "--inh-caps=-all", "--no-new-privs", "--",
                                         (Root() / "usr/bin/vardo").string(), "--quiet"};
        args.insert(args.end(), history.begin(), history.end());
        return RunIn(setpriv, args, bbs, drive);
    };
    RunResult refused = asTheUnitStartsIt("-all");
    EXPECT_EQ(refused.exitCode, 5) << Describe(refused);
    EXPECT_FALSE(fs::exists(txt / "LASTCALL.ASC"));
    EXPECT_FALSE(fs::exists(bbs / "VARDO.DB"));

    RunResult run = asTheUnitStartsIt(bounding);
    ASSERT_EQ(run.exitCode, 0) << "CapabilityBoundingSet=" << settings["CapabilityBoundingSet"] << "\n" << Describe(run);
    EXPECT_EQ(run.out + run.err, "");
    for (const char* name : {"LASTCALL.ASC", "LASTCALL.ANS", "LASTCALL.AVT"}) {
        struct stat written {};
        ASSERT_EQ(stat((txt / name).c_str(), &written), 0) << name;
        EXPECT_EQ(written.st_uid, owner.uid) << name << " is not the board owner's";
        EXPECT_EQ(written.st_gid, owner.gid) << name;
    }
    struct stat kept {};
    ASSERT_EQ(stat((bbs / "VARDO.DB").c_str(), &kept), 0) << "no history kept";
    EXPECT_EQ(kept.st_uid, owner.uid) << "the history is not the board owner's";
    EXPECT_GT(kept.st_size, 0);
}

// A title of several words through the units' environment files: the
// default file's VARDO_TITLE line, read by systemd's own parser of such
// files (the one its environment generator uses; systemd does not run as
// PID 1 here to start the service), keeps its blanks, and the installed
// vardo puts it in the bulletins.
TEST_F(PackageUnits, ATitleOfSeveralWordsSurvivesTheEnvironmentFile) {
    const fs::path generator = "/usr/lib/systemd/user-environment-generators/30-systemd-environment-d-generator";
    if (!fs::exists(generator)) {
        if (PackageRequired()) FAIL() << generator << " is missing; make test installs systemd";
        GTEST_SKIP() << generator << " is not installed (Debian package systemd)";
    }
    const std::string service = ReadFile(Root() / "lib/systemd/system/vardo@.service");
    EXPECT_NE(service.find("\nEnvironmentFile=-/etc/default/vardo\n"), std::string::npos) << service;
    EXPECT_NE(service.find("\nEnvironmentFile=-/etc/vardo/%i.env\n"), std::string::npos) << service;

    // The sysop's edit: the example lines of the default file made real.
    std::string settings;
    for (const std::string& line : Lines(ReadFile(Root() / "etc/default/vardo")))
        if (line.starts_with("#VARDO_TITLE=") || line.starts_with("#VARDO_OPTIONS=")) settings += line.substr(1) + "\n";
    ASSERT_NE(settings.find("VARDO_TITLE=The Cellar BBS\n"), std::string::npos) << settings;
    TempDir home;
    fs::create_directories(home / "environment.d");
    WriteFile(home / "environment.d/50-vardo.conf", settings + "VARDO_OPTIONS=-A --title The Cellar BBS\n");
    RunOptions options;
    options.env = {{"XDG_CONFIG_HOME", home.path().string()}, {"HOME", home.path().string()}};
    RunResult parsed = test::Run(generator.string(), options);
    ASSERT_EQ(parsed.exitCode, 0) << Describe(parsed);
    std::map<std::string, std::string> values;
    for (const std::string& line : Lines(parsed.out)) {
        const size_t equals = line.find('=');
        std::string value = line.substr(equals + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        values[line.substr(0, equals)] = value;
    }
    ASSERT_EQ(values["VARDO_TITLE"], "The Cellar BBS") << parsed.out;

    TempDir bbs;
    RunResult built = RunIn(Root() / "usr/bin/vdbbs", {"build", SourcePath("tests/generator/fixtures/three.txt").string(),
                                                      bbs.path().string()});
    ASSERT_EQ(built.exitCode, 0) << Describe(built);
    for (const char* dir : {"ezy", "txt", "users"}) fs::create_directories(bbs / dir);
    for (const char* name : {"TODAY.BBS", "YESTER.BBS", "SYSINFO.BBS"}) fs::rename(bbs / name, bbs / "ezy" / name);
    for (const char* name : {"USERS.BBS", "USERSEXT.BBS"}) fs::rename(bbs / name, bbs / "users" / name);
    RunResult run = RunIn(Root() / "usr/bin/vardo", {"--quiet"}, bbs.path(), {{"VARDO_TITLE", values["VARDO_TITLE"]}});
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_NE(ReadFile(bbs / "txt/LASTCALL.ASC").find("The Cellar BBS"), std::string::npos);
}

// The maintainer scripts as dpkg runs them on removal, with stand-ins for
// systemd's tools that record how they were called.
class PackageScripts : public Package {
protected:
    void SetUp() override {
        Package::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const fs::path dpkgDeb = FindTool("dpkg-deb");
        ASSERT_FALSE(dpkgDeb.empty()) << "dpkg-deb is missing";
        RunResult r = RunIn(dpkgDeb, {"-e", package_.string(), (scratch_ / "control").string()});
        ASSERT_EQ(r.exitCode, 0) << Describe(r);
        for (const char* script : {"prerm", "postrm"})
            ASSERT_TRUE(fs::exists(scratch_ / "control" / script)) << script << " is not in the package";

        // The loaded units systemd would list, one line each as list-units
        // --plain --no-legend writes them.
        WriteFile(scratch_ / "units",
                  "vardo@srv-bbs-EZY.path loaded active waiting Call log of the BBS in /srv/bbs/EZY\n"
                  "vardo@srv-bbs-EZY.service loaded failed failed Last-callers bulletins of the BBS in /srv/bbs/EZY\n"
                  "vardo@srv-bbs-EZY.timer loaded active waiting Last-callers bulletins\n"
                  "vardo@srv-bbs-my\\x2dboard.timer loaded active waiting Last-callers bulletins\n");
        fs::create_directory(scratch_ / "bin");
        StandIn("systemctl", "case \"$1\" in list-units) cat '" + (scratch_ / "units").string() + "' ;; esac\n");
        StandIn("deb-systemd-invoke", "");
        StandIn("deb-systemd-helper", "");
    }

    // Runs a maintainer script as dpkg does, with the stand-ins first on
    // the PATH; dpkgRoot empty for the running system.
    RunResult RunScript(const std::string& script, const std::string& action, const fs::path& dpkgRoot = {}) {
        RunOptions options;
        options.args = {(scratch_ / "control" / script).string(), action};
        options.env = {{"PATH", (scratch_ / "bin").string() + ":/usr/sbin:/usr/bin:/sbin:/bin"},
                       {"DPKG_ROOT", dpkgRoot.string()},
                       {"DPKG_MAINTSCRIPT_PACKAGE", "vardo"}};
        return test::Run("/bin/sh", options);
    }

    // What the stand-ins were asked, one line a call.
    std::string Calls() const { return fs::exists(Log()) ? ReadFile(Log()) : ""; }

    TempDir scratch_;

private:
    fs::path Log() const { return scratch_ / "calls"; }

    void StandIn(const std::string& name, const std::string& body) {
        const fs::path path = scratch_ / "bin" / name;
        WriteFile(path, "#!/bin/sh\nprintf '%s\\n' \"" + name + " $*\" >>'" + Log().string() + "'\n" + body);
        fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    }
};

// Every loaded instance is stopped, the path and timer units before the
// services they start; only on removal, and only on the running system.
TEST_F(PackageScripts, RemovalStopsEveryLoadedInstanceTriggersFirst) {
    // On the running system the script also disables what it finds enabled
    // there; a machine with boards of its own is left alone.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator("/etc/systemd/system", ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->path().filename().string().starts_with("vardo@")) GTEST_SKIP() << "this machine has " << it->path();
    RunResult removed = RunScript("prerm", "remove");
    EXPECT_EQ(removed.exitCode, 0) << Describe(removed);
    EXPECT_EQ(Calls(),
              "systemctl list-units --all --full --plain --no-legend vardo@*\n"
              "deb-systemd-invoke stop vardo@srv-bbs-EZY.path vardo@srv-bbs-EZY.timer vardo@srv-bbs-my\\x2dboard.timer\n"
              "deb-systemd-invoke stop vardo@srv-bbs-EZY.service\n");

    fs::remove(scratch_ / "calls");
    for (const char* action : {"upgrade", "deconfigure", "failed-upgrade"}) {
        RunResult other = RunScript("prerm", action);
        EXPECT_EQ(other.exitCode, 0) << action << "\n" << Describe(other);
    }
    TempDir elsewhere;
    RunResult intoAnotherRoot = RunScript("prerm", "remove", elsewhere.path());
    EXPECT_EQ(intoAnotherRoot.exitCode, 0) << Describe(intoAnotherRoot);
    EXPECT_EQ(Calls(), "") << "nothing is stopped but on removal from the running system";

    // No instance at all: nothing to stop.
    WriteFile(scratch_ / "units", "");
    EXPECT_EQ(RunScript("prerm", "remove").exitCode, 0);
    EXPECT_EQ(Calls(), "systemctl list-units --all --full --plain --no-legend vardo@*\n");
}

// Instances enabled by a sysop with the real systemctl, in a root of their
// own (DPKG_ROOT): prerm disables them while their unit files are there,
// and after removal and purge no link names a unit file that is gone; a
// mask, a sysop's own unit and what belongs to other packages stay.
TEST_F(PackageScripts, RemovalAndPurgeLeaveNoDanglingLinks) {
    REQUIRE_TOOL(systemctl, "systemctl", "systemd");
    TempDir root;
    const fs::path units = root / "lib/systemd/system";
    fs::create_directories(units);
    for (const std::string& unit : kUnits) fs::copy_file(Root() / "lib/systemd/system" / unit, units / unit);
    const fs::path etc = root / "etc/systemd/system";
    RunResult enabled = RunIn(systemctl, {"--root=" + root.path().string(), "enable", "vardo@srv-bbs-EZY.path",
                                          "vardo@srv-bbs-EZY.timer", "vardo@srv-bbs-my\\x2dboard.path"});
    ASSERT_EQ(enabled.exitCode, 0) << Describe(enabled);
    ASSERT_TRUE(fs::is_symlink(etc / "paths.target.wants/vardo@srv-bbs-my\\x2dboard.path"));
    ASSERT_TRUE(fs::is_symlink(etc / "timers.target.wants/vardo@srv-bbs-EZY.timer"));
    fs::create_symlink("/dev/null", etc / "vardo@masked.service");
    fs::create_directories(etc / "multi-user.target.wants");
    fs::create_symlink("/lib/systemd/system/other.service", etc / "multi-user.target.wants/other.service");
    WriteFile(etc / "vardo@custom.service", "[Service]\nExecStart=/bin/true\n");
    fs::create_symlink("/etc/systemd/system/vardo@custom.service", etc / "multi-user.target.wants/vardo@custom.service");

    auto links = [&] {
        std::set<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(etc))
            if (entry.is_symlink()) found.insert(entry.path().lexically_relative(etc).string());
        return found;
    };
    const std::set<std::string> others = {"vardo@masked.service", "multi-user.target.wants/other.service",
                                          "multi-user.target.wants/vardo@custom.service"};

    RunResult disabled = RunScript("prerm", "remove", root.path());
    ASSERT_EQ(disabled.exitCode, 0) << Describe(disabled);
    EXPECT_EQ(links(), others);
    for (const std::string& unit : kUnits) fs::remove(units / unit);  // dpkg's part
    RunResult removed = RunScript("postrm", "remove", root.path());
    EXPECT_EQ(removed.exitCode, 0) << Describe(removed);
    EXPECT_EQ(links(), others);
    EXPECT_FALSE(fs::exists(etc / "paths.target.wants")) << "an empty directory of links was left";
    EXPECT_FALSE(fs::exists(etc / "timers.target.wants"));

    RunResult purged = RunScript("postrm", "purge", root.path());
    EXPECT_EQ(purged.exitCode, 0) << Describe(purged);
    EXPECT_EQ(links(), others);
    EXPECT_EQ(Calls(), "") << "systemd of the running system was asked about another root";
}

// The same links left by a sysop on the running system are found by a
// purge after the removal as well (links made after the removal, say).
TEST_F(PackageScripts, PurgeAloneRemovesLinksToTheRemovedUnits) {
    TempDir root;
    const fs::path wants = root / "etc/systemd/system/timers.target.wants";
    fs::create_directories(wants);
    fs::create_symlink("/lib/systemd/system/vardo@.timer", wants / "vardo@srv-bbs-EZY.timer");
    fs::create_symlink("/usr/lib/systemd/system/vardo@.timer", wants / "vardo@srv-bbs-OLD.timer");
    RunResult purged = RunScript("postrm", "purge", root.path());
    EXPECT_EQ(purged.exitCode, 0) << Describe(purged);
    EXPECT_FALSE(fs::exists(fs::symlink_status(wants / "vardo@srv-bbs-EZY.timer")));
    EXPECT_FALSE(fs::exists(wants));
}

// What make and make demo build: the release preset configured afresh. It
// must hold the programs and no test, and must not even look for
// GoogleTest, which a sysop's machine need not have.
TEST(ReleaseBuild, HoldsTheProgramsAndNoTest) {
    REQUIRE_TOOL(cmake, "cmake", "cmake");
    REQUIRE_TOOL(ninja, "ninja", "ninja-build");
    TempDir build;
    RunResult configured = RunIn(cmake, {"-S", SourcePath("").string(), "--preset", "release", "-B", build.path().string()});
    ASSERT_EQ(configured.exitCode, 0) << Describe(configured);
    RunResult targets = RunIn(ninja, {"-C", build.path().string(), "-t", "targets", "all"});
    ASSERT_EQ(targets.exitCode, 0) << Describe(targets);

    std::set<std::string> outputs;
    for (const std::string& line : Lines(targets.out)) {
        std::string output = line.substr(0, line.find(':'));
        outputs.insert(output);
        EXPECT_FALSE(output.starts_with("tests/") || output.find("_tests") != std::string::npos)
            << "a test in the release build: " << output;
    }
    for (const std::string& program : kPrograms) EXPECT_EQ(outputs.count("bin/" + program), 1u) << program;
    EXPECT_EQ(ReadFile(build / "CMakeCache.txt").find("GTest"), std::string::npos) << "the release build looks for GoogleTest";
}

}  // namespace
}  // namespace vd::test
