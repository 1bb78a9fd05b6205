// A disk that fills up while a bulletin or the configuration is written:
// exit 101 with the file named, the file on the disk as it was before, no
// temporary left behind, and what was finished earlier in the run kept.
#include <gtest/gtest.h>

#include <array>

#include "common/config_record.h"
#include "tests/reliability/reliability_support.h"
#include "tests/support/bbs_fixture.h"

namespace vd::test {
namespace {

namespace fs = std::filesystem;

constexpr std::array<const char*, 3> kKinds = {"ASC", "ANS", "AVT"};
constexpr std::array<size_t, 3> kPathAt = {ConfigRecord::kAsciiPathAt, ConfigRecord::kAnsiPathAt, ConfigRecord::kAvatarPathAt};

std::string Bulletin(const char* kind) { return std::string("LASTCALL.") + kind; }
std::string DirOf(const char* kind) { return std::string("out_") + kind; }

// A BBS whose three bulletins go to three directories, each holding the
// bulletin of an earlier run; 60 callers make every bulletin larger than a
// page.
class BulletinDirs {
public:
    BulletinDirs() : bbs_(GeneratedDescription(30, 30, 60)) {
        for (size_t i = 0; i < kKinds.size(); ++i) SetConfigPath(bbs_ / "VARDO.CFG", kPathAt[i], DirOf(kKinds[i]));
    }
    BbsFixture& bbs() { return bbs_; }
    fs::path Dir(const char* kind) const { return bbs_ / DirOf(kind); }
    void PutOld(const char* kind) {
        fs::create_directories(Dir(kind));
        WriteFile(Dir(kind) / Bulletin(kind), std::string("bulletin of the earlier run, ") + kind);
    }
    std::string Old(const char* kind) const { return std::string("bulletin of the earlier run, ") + kind; }

private:
    BbsFixture bbs_;
};

// The bulletins a run that nothing disturbs writes.
std::map<std::string, std::string> CompleteBulletins() {
    BulletinDirs dirs;
    for (const char* kind : kKinds) dirs.PutOld(kind);
    RunResult run = dirs.bbs().RunVardo();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::map<std::string, std::string> out;
    for (const char* kind : kKinds) out[kind] = ReadFile(dirs.Dir(kind) / Bulletin(kind));
    return out;
}

class DiskFullWhileWriting : public testing::TestWithParam<size_t> {};

TEST_P(DiskFullWhileWriting, TheBulletinStaysAsBeforeAndEarlierOnesAreComplete) {
    const size_t failing = GetParam();
    const char* kind = kKinds[failing];
    const auto complete = CompleteBulletins();

    BulletinDirs dirs;
    RunOptions options;
    std::unique_ptr<SmallFileSystem> disk;
    if (SmallFileSystem::Available()) {
        // The failing bulletin's directory is a small disk, filled up.
        disk = std::make_unique<SmallFileSystem>(dirs.Dir(kind), 16 * 1024);
        for (const char* k : kKinds) dirs.PutOld(k);
        disk->Fill();
    } else {
        // No right to mount: a file-size limit between the sizes of the
        // bulletins does the same for the first two (ASC is the smallest,
        // ANS the largest).
        if (failing == 2) GTEST_SKIP() << "a full disk for the last bulletin needs a tmpfs (mount as root)";
        for (const char* k : kKinds) dirs.PutOld(k);
        options.fileSizeLimit = static_cast<long>(complete.at("ASC").size()) - (failing == 0 ? 1 : 0);
    }

    RunResult run = dirs.bbs().RunVardo({}, options);
    EXPECT_EQ(run.exitCode, 101) << run.out << run.err;
    EXPECT_EQ(run.err.rfind("Runtime error 101 at ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(DirOf(kind) + "\\" + Bulletin(kind)), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("Processing successful"), std::string::npos);

    for (size_t i = 0; i < kKinds.size(); ++i) {
        SCOPED_TRACE(kKinds[i]);
        const std::string now = ReadFile(dirs.Dir(kKinds[i]) / Bulletin(kKinds[i]));
        // Written in the order ASC, ANS, AVT: those before the failing one
        // are new and whole, the failing one and those after it are old.
        EXPECT_EQ(now, i < failing ? complete.at(kKinds[i]) : dirs.Old(kKinds[i]));
        EXPECT_TRUE(Temporaries(dirs.Dir(kKinds[i])).empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Vardo, DiskFullWhileWriting, testing::Values(size_t{0}, size_t{1}, size_t{2}),
                         [](const testing::TestParamInfo<size_t>& param) { return std::string(kKinds[param.param]); });

// vdconfig saving (F10) or creating its configuration on a full disk.
struct EditorCase {
    std::string name;
    bool configExists;
};

std::ostream& operator<<(std::ostream& out, const EditorCase& c) { return out << c.name; }

class EditorDiskFull : public testing::TestWithParam<EditorCase> {};

TEST_P(EditorDiskFull, VardoCfgStaysAsBefore) {
    if (!SmallFileSystem::Available()) GTEST_SKIP() << "needs a tmpfs (mount as root)";
    TempDir dir;
    const fs::path work = dir / "work";
    SmallFileSystem disk(work, 16 * 1024);
    const std::string before = [] {
        auto bytes = ConfigRecord::Defaults().Encode();
        return std::string(bytes.begin(), bytes.end());
    }();
    if (GetParam().configExists) WriteFile(work / "VARDO.CFG", before);
    disk.Fill();

    RunOptions options;
    options.cwd = work;
    PtySession editor("vdconfig", options);
    if (GetParam().configExists) {
        // Saving from the form: the form stays with the reason, the file as
        // it was; once there is room again, F10 saves the edit after all.
        ASSERT_TRUE(editor.WaitFor("CONFIGURATION PROGRAM", std::chrono::seconds(10))) << editor.output();
        editor.Type("X" + keys::kF10);
        ASSERT_TRUE(editor.WaitFor("Not saved: No space left on device", std::chrono::seconds(10))) << editor.output();
        EXPECT_EQ(ReadFile(work / "VARDO.CFG"), before);
        EXPECT_TRUE(Temporaries(work).empty());
        fs::remove(work / "filler");
        editor.Type(keys::kF10);
        EXPECT_EQ(editor.WaitExit(std::chrono::seconds(20)), 0) << editor.output();
        EXPECT_EQ(ReadFile(work / "VARDO.CFG").substr(0, 8), "\x07" "C:\\EZYX");
        EXPECT_TRUE(Temporaries(work).empty());
        return;
    }
    // Making the missing file, before the form: nothing to lose yet.
    EXPECT_EQ(editor.WaitExit(std::chrono::seconds(20)), 101) << editor.output();
    EXPECT_NE(editor.output().find("Runtime error 101 at "), std::string::npos) << editor.output();
    EXPECT_NE(editor.output().find("VARDO.CFG"), std::string::npos) << editor.output();
    EXPECT_FALSE(fs::exists(work / "VARDO.CFG"));
    EXPECT_TRUE(Temporaries(work).empty());
}

INSTANTIATE_TEST_SUITE_P(Vdconfig, EditorDiskFull,
                         testing::Values(EditorCase{"Saving", true}, EditorCase{"CreatingANewFile", false}),
                         [](const testing::TestParamInfo<EditorCase>& param) { return param.param.name; });

}  // namespace
}  // namespace vd::test
