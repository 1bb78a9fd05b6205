// Which host release vardo reads the call logs and the user base as: told
// from the files' sizes, the other log, the user base and the records
// themselves, or stated with --host-release.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <sstream>

#include "tests/support/bbs_fixture.h"
#include "generator/host_release.h"

namespace vd::test {
namespace {

namespace fs = std::filesystem;

// ---- the rules on their own ----

TEST(HostRelease, LogSizesAsEachReleaseDividesThem) {
    const std::pair<int64_t, LogSize> cases[] = {
        {0, LogSize::Either},          {106, LogSize::Only102},     {128, LogSize::Only148},
        {212, LogSize::Only102},       {256, LogSize::Only148},     {6784, LogSize::Either},
        {2 * 6784, LogSize::Either},   {6784 + 106, LogSize::Only102}, {6784 + 128, LogSize::Only148},
        {1, LogSize::Neither},         {106 + 50, LogSize::Neither}, {6784 - 1, LogSize::Neither},
        // a 1.02 log of 43 calls with the next one 50 bytes in: a size only 128 divides
        {43 * 106 + 50, LogSize::Only148},
    };
    for (const auto& [size, says] : cases) EXPECT_EQ(ClassifyCallLogSize(size), says) << size;
}

TEST(HostRelease, UsersExtIsOfTheLaterReleaseOnlyAt320BytesAUser) {
    EXPECT_EQ(UsersExtRelease(3, 3 * 320), HostRelease::V1_48);
    EXPECT_EQ(UsersExtRelease(3, 3 * 192), HostRelease::V1_02);
    EXPECT_EQ(UsersExtRelease(3, 4 * 320), HostRelease::V1_02) << "a record more than the users: read as today";
    EXPECT_EQ(UsersExtRelease(3, 2 * 320), HostRelease::V1_02) << "too short for either: damaged, read as today";
    EXPECT_EQ(UsersExtRelease(0, 0), HostRelease::V1_02);
    EXPECT_EQ(UsersExtRelease(0, 320), HostRelease::V1_02);
}

TEST(HostRelease, ReleaseNames) {
    EXPECT_EQ(ParseHostRelease("1.02"), HostRelease::V1_02);
    for (const char* later : {"1.10", "1.15", "1.20", "1.48"}) EXPECT_EQ(ParseHostRelease(later), HostRelease::V1_48) << later;
    for (const char* bad : {"", "1.0", "1.1", "1.01", "1.03", "1.09", "1.49", "2.00", "1.4x", "1.020", " 1.48", "v1.48"})
        EXPECT_EQ(ParseHostRelease(bad), std::nullopt) << bad;
}

TEST(HostRelease, DecisionTable) {
    using By = CallLogDecision::By;
    constexpr auto V102 = HostRelease::V1_02, V148 = HostRelease::V1_48;
    constexpr auto O102 = LogSize::Only102, O148 = LogSize::Only148, Both = LogSize::Either, None = LogSize::Neither;
    struct Case {
        const char* what;
        std::optional<HostRelease> stated;
        CallLogEvidence evidence;
        ReadingsValid records;
        HostRelease release;
        By by;
        bool mixed = false;
        bool asksRecords = false;
    };
    const Case cases[] = {
        {"both logs 1.02", {}, {O102, O102, {}}, {}, V102, By::LogSizes},
        {"both logs 1.48", {}, {O148, O148, {}}, {}, V148, By::LogSizes},
        {"a mix: YESTER.BBS's release", {}, {O102, O148, {}}, {}, V102, By::LogSizes, true},
        {"the other mix", {}, {O148, O102, V148}, {}, V148, By::LogSizes, true},
        {"empty log follows the other", {}, {Both, O148, V148}, {}, V148, By::LogSizes},
        {"and the other way", {}, {O102, Both, V102}, {}, V102, By::LogSizes},
        {"torn log follows the other", {}, {O148, None, V148}, {}, V148, By::LogSizes},
        {"one log against the user base: the records agree", {}, {Both, O148, V102}, {true, true}, V148, By::LogSizes, false, true},
        {"one log alone: the records agree", {}, {O148, Both, {}}, {false, true}, V148, By::LogSizes, false, true},
        {"one log alone: half a 1.02 record", {}, {Both, O148, {}}, {true, false}, V102, By::Records, false, true},
        {"one log alone: half a 1.48 record", {}, {O102, Both, {}}, {false, true}, V148, By::Records, false, true},
        {"one log alone, neither reading sound", {}, {None, O102, {}}, {false, false}, V102, By::LogSizes, false, true},
        {"user base 1.48", {}, {Both, Both, V148}, {}, V148, By::UserBase},
        {"user base 1.02", {}, {Both, None, V102}, {}, V102, By::UserBase},
        {"records: only 1.48 sound", {}, {Both, Both, {}}, {false, true}, V148, By::Records, false, true},
        {"records: both sound", {}, {Both, Both, {}}, {true, true}, V102, By::Records, false, true},
        {"records: neither sound", {}, {Both, None, {}}, {false, false}, V102, By::Records, false, true},
        {"records: only 1.02 sound", {}, {Both, Both, {}}, {true, false}, V102, By::Records, false, true},
        {"logs that cannot be sized say nothing", {}, {std::nullopt, std::nullopt, V148}, {}, V148, By::UserBase},
        {"stated over everything", V102, {O148, O148, V148}, {false, true}, V102, By::Stated},
        {"stated 1.48", V148, {Both, Both, {}}, {true, true}, V148, By::Stated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool asked = false;
        CallLogDecision d = DecideCallLogRelease(c.stated, c.evidence, [&] {
            asked = true;
            return c.records;
        });
        EXPECT_EQ(d.release, c.release);
        EXPECT_EQ(d.by, c.by);
        EXPECT_EQ(d.mixed, c.mixed);
        EXPECT_EQ(asked, c.asksRecords);
    }
}

// ---- vardo on real files ----

constexpr const char* kConfig =
    "[VARDO.CFG]\nezycom=\"ezy\" ascii=\"txt\" ansi=\"txt\" avatar=\"txt\" userbase=\"users\" maxcallers=200\n"
    "colours=15,15,1,11,1,15,15,9,7,8,15,1\n";

enum class Calls {
    Named,   // names, places and bauds: the wrong reading shows impossible length bytes
    Plain,   // empty texts, local log-ons, small times: every byte is a possible length byte
    Active,  // as Plain, but every activity bit set: 255 where the 1.02 reading wants a length
};

// A log of count calls written as release (1.02 or 1.48) writes them.
std::string Log(const char* section, const char* release, int count, Calls calls = Calls::Named) {
    std::ostringstream out;
    out << "release " << release << "\n[" << section << "]\n";
    for (int i = 0; i < count; ++i) {
        if (calls == Calls::Named)
            out << "node=" << i % 9 + 1 << " name=\"Caller Number " << i << " Of The Day\" alias=\"Alias " << i
                << "\" location=\"Town " << i << "\" baud=" << 2400 * (i % 5) << " logon=" << (i * 7) % 2400 + 1
                << " logoff=" << (i * 7 + 5) % 2400 << " activity=" << (i * 37) % 256 << "\n";
        else
            out << "node=1 baud=0 logon=" << i % 30 + 1 << " logoff=" << i % 30 + 2
                << " activity=" << (calls == Calls::Active ? 255 : 0) << "\n";
    }
    return out.str();
}

std::string UserBase(const char* release, int users) {
    std::ostringstream out;
    out << "release " << release << "\n[USERS.BBS]\n";
    for (int i = 0; i < users; ++i) out << "flags=0 messages=" << i + 1 << " uploads=2 downloads=3 uploadkb=40 downloadkb=50\n";
    out << "[SYSINFO.BBS]\ntotalcalls=99\n";
    return out.str();
}

std::string StripReleaseLines(const std::string& description) {
    return std::regex_replace(description, std::regex("release [0-9.]+\n"), "");
}

std::vector<std::string> WithoutHostRelease(std::vector<std::string> args) {
    for (auto it = args.begin(); it != args.end();) {
        if (*it == "--host-release") it = args.erase(it, it + 2);
        else if (it->starts_with("--host-release=")) it = args.erase(it);
        else ++it;
    }
    return args;
}

std::vector<std::string> Stated(std::vector<std::string> args, HostRelease release) {
    args = WithoutHostRelease(args);
    args.insert(args.end(), {"--host-release", ReleaseName(release)});
    return args;
}

enum class Reference {
    Twin,    // the same description written as 1.02 files: the files were read as what they are
    Stated,  // the same files with the release stated: read as that release, whatever they are
};

struct RecognitionCase {
    std::string name;
    std::string description;
    std::vector<std::string> args;
    HostRelease release = HostRelease::V1_02;  // the reading expected
    Reference reference = Reference::Twin;
    int exitCode = 0;
    std::vector<std::string> stderrMentions = {};
};

std::ostream& operator<<(std::ostream& out, const RecognitionCase& c) { return out << c.name; }

std::string Bulletins(const BbsFixture& bbs) {
    std::string all;
    for (const char* kind : {"ASC", "ANS", "AVT"}) all += ReadFile(bbs / "txt" / (std::string("LASTCALL.") + kind));
    return all;
}

class ReleaseRecognition : public testing::TestWithParam<RecognitionCase> {};

TEST_P(ReleaseRecognition, ReadsTheFilesAsTheirReleaseWrites) {
    const RecognitionCase& c = GetParam();
    BbsFixture bbs(c.description);
    RunResult run = bbs.RunVardo(c.args);
    if (c.exitCode != 0) {
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
        for (const std::string& piece : c.stderrMentions) EXPECT_NE(run.err.find(piece), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(bbs / "txt/LASTCALL.ASC"));
        return;
    }
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string got = Bulletins(bbs);

    std::string expected;
    if (c.reference == Reference::Twin) {
        BbsFixture twin(StripReleaseLines(c.description));
        RunResult twinRun = twin.RunVardo(WithoutHostRelease(c.args));
        ASSERT_EQ(twinRun.exitCode, 0) << twinRun.err;
        expected = Bulletins(twin);
    } else {
        RunResult stated = bbs.RunVardo(Stated(c.args, c.release));
        ASSERT_EQ(stated.exitCode, 0) << stated.err;
        expected = Bulletins(bbs);
    }
    EXPECT_EQ(got, expected);

    // The other reading shows something else (or fails), so the case tells
    // the two apart.
    RunResult other = bbs.RunVardo(Stated(c.args, OtherRelease(c.release)));
    if (other.exitCode == 0) {
        EXPECT_NE(Bulletins(bbs), got) << "both readings give the same bulletins";
    }
}

const std::string kSys = UserBase("1.02", 0);

INSTANTIATE_TEST_SUITE_P(
    Sizes, ReleaseRecognition,
    testing::Values(
        // Sizes that only one release divides.
        RecognitionCase{"Only106", kConfig + Log("YESTER.BBS", "1.02", 3) + Log("TODAY.BBS", "1.02", 2) + kSys, {"-q"}},
        RecognitionCase{"Only128", kConfig + Log("YESTER.BBS", "1.48", 3) + Log("TODAY.BBS", "1.48", 2) + kSys, {"-q"},
                        HostRelease::V1_48},
        RecognitionCase{"Only128WithUserBase",
                        kConfig + Log("YESTER.BBS", "1.48", 3) + Log("TODAY.BBS", "1.48", 2) + UserBase("1.48", 3), {},
                        HostRelease::V1_48},
        // Past the first block of 6,784 bytes.
        RecognitionCase{"Only128AfterACommonBlock",
                        kConfig + Log("YESTER.BBS", "1.48", 54) + Log("TODAY.BBS", "1.48", 1) + kSys, {"-q"}, HostRelease::V1_48},
        // A size neither divides: a damaged log, as it always was.
        RecognitionCase{"NeitherIsADamagedLog",
                        kConfig + Log("YESTER.BBS", "1.48", 3) + Log("TODAY.BBS", "1.48", 2) + "trailing=50\n" + kSys, {"-q"},
                        HostRelease::V1_48, Reference::Twin, 100, {"TODAY.BBS", "record 3 (records are 128 bytes)"}},
        // A mix of releases is a damaged log, named.
        RecognitionCase{"MixOf102And148", kConfig + Log("YESTER.BBS", "1.02", 3) + Log("TODAY.BBS", "1.48", 2) + kSys, {},
                        HostRelease::V1_02, Reference::Twin, 100,
                        {"Runtime error 100 at ", "TODAY.BBS", "128-byte records of release 1.48",
                         "YESTER.BBS holds those of release 1.02",
                         "read as 1.02, the file ends inside record 3 (records are 106 bytes)"}},
        RecognitionCase{"MixOf148And102", kConfig + Log("YESTER.BBS", "1.48", 3) + Log("TODAY.BBS", "1.02", 2) + kSys, {"-q"},
                        HostRelease::V1_02, Reference::Twin, 100,
                        {"TODAY.BBS", "106-byte records of release 1.02", "YESTER.BBS holds those of release 1.48"}}),
    [](const testing::TestParamInfo<RecognitionCase>& param) { return param.param.name; });

INSTANTIATE_TEST_SUITE_P(
    SizesBothDivide, ReleaseRecognition,
    testing::Values(
        // Decided by the other log: an empty one, and one of 6,784 bytes.
        RecognitionCase{"EmptyLogAndA148Log", kConfig + Log("YESTER.BBS", "1.48", 0) + Log("TODAY.BBS", "1.48", 2) + kSys,
                        {"-q"}, HostRelease::V1_48},
        RecognitionCase{"A148LogAndAnEmptyLog", kConfig + Log("YESTER.BBS", "1.48", 2) + Log("TODAY.BBS", "1.48", 0) + kSys,
                        {"-q"}, HostRelease::V1_48},
        RecognitionCase{"BlockOf53CallsAndA148Log",
                        kConfig + Log("YESTER.BBS", "1.48", 53) + Log("TODAY.BBS", "1.48", 2) + kSys, {"-q"}, HostRelease::V1_48},
        RecognitionCase{"BlockOf64CallsAndA102Log",
                        kConfig + Log("YESTER.BBS", "1.02", 64) + Log("TODAY.BBS", "1.02", 2) + kSys, {"-q"}},
        // Both logs silent: decided by the user base. The records would say
        // 1.02 (both readings are sound), so the user base is what counts.
        RecognitionCase{"DecidedByA148UserBase",
                        kConfig + Log("YESTER.BBS", "1.48", 53, Calls::Plain) + Log("TODAY.BBS", "1.48", 0) + UserBase("1.48", 2),
                        {}, HostRelease::V1_48},
        RecognitionCase{"DecidedByA102UserBase",
                        kConfig + Log("YESTER.BBS", "1.02", 64, Calls::Active) + Log("TODAY.BBS", "1.02", 0) +
                            UserBase("1.02", 2),
                        {}, HostRelease::V1_02},
        // Everything silent: the records decide.
        RecognitionCase{"RecordsOnlySoundAs148",
                        kConfig + Log("YESTER.BBS", "1.48", 53, Calls::Active) + Log("TODAY.BBS", "1.48", 0) + kSys, {"-q"},
                        HostRelease::V1_48},
        RecognitionCase{"RecordsOnlySoundAs148WithAnEmptyUserBase",
                        kConfig + Log("YESTER.BBS", "1.48", 0) + Log("TODAY.BBS", "1.48", 53, Calls::Active) + kSys, {},
                        HostRelease::V1_48},
        RecognitionCase{"RecordsSoundEitherWayAre102",
                        kConfig + Log("YESTER.BBS", "1.48", 53, Calls::Plain) + Log("TODAY.BBS", "1.48", 0) + kSys, {"-q"},
                        HostRelease::V1_02, Reference::Stated},
        RecognitionCase{"RecordsOnlySoundAs102",
                        kConfig + Log("YESTER.BBS", "1.02", 64) + Log("TODAY.BBS", "1.02", 0) + kSys, {"-q"}}),
    [](const testing::TestParamInfo<RecognitionCase>& param) { return param.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Stated, ReleaseRecognition,
    testing::Values(
        // What the files cannot tell, the sysop can.
        RecognitionCase{"Stated148WhereTheFilesSay102",
                        kConfig + Log("YESTER.BBS", "1.48", 53, Calls::Plain) + Log("TODAY.BBS", "1.48", 0) + kSys,
                        {"-q", "--host-release", "1.48"}, HostRelease::V1_48},
        RecognitionCase{"Stated110ReadsAs148",
                        kConfig + Log("YESTER.BBS", "1.48", 53, Calls::Plain) + Log("TODAY.BBS", "1.48", 0) + kSys,
                        {"--host-release=1.10", "-q"}, HostRelease::V1_48},
        RecognitionCase{"Stated102OverAUserBase",
                        kConfig + Log("YESTER.BBS", "1.02", 64, Calls::Active) + Log("TODAY.BBS", "1.02", 0) +
                            UserBase("1.48", 2),
                        {"--host-release", "1.02"}, HostRelease::V1_02, Reference::Stated},
        // A file that does not fit the stated release is damaged.
        RecognitionCase{"Stated102On148Logs", kConfig + Log("YESTER.BBS", "1.48", 3) + Log("TODAY.BBS", "1.48", 2) + kSys,
                        {"-q", "--host-release", "1.02"}, HostRelease::V1_02, Reference::Twin, 100,
                        {"YESTER.BBS", "128-byte records of release 1.48, not release 1.02 as --host-release says"}},
        RecognitionCase{"Stated148On102Logs", kConfig + Log("YESTER.BBS", "1.02", 3) + Log("TODAY.BBS", "1.02", 2) + kSys,
                        {"-q", "--host-release", "1.48"}, HostRelease::V1_48, Reference::Twin, 100,
                        {"YESTER.BBS", "106-byte records of release 1.02, not release 1.48 as --host-release says"}},
        RecognitionCase{"Stated148On102UserBase",
                        kConfig + Log("YESTER.BBS", "1.48", 3) + Log("TODAY.BBS", "1.48", 2) + UserBase("1.02", 3),
                        {"--host-release", "1.48"}, HostRelease::V1_48, Reference::Twin, 100,
                        {"USERSEXT.BBS", "records are 320 bytes"}}),
    [](const testing::TestParamInfo<RecognitionCase>& param) { return param.param.name; });

// The BBS caught in the middle of appending a 1.02 record: 43 calls and 50
// bytes of the 44th make a size only 128 divides. The records show it is
// no 1.48 log, so it is read as 1.02 and its torn record is what it always
// was, a read past the end (once the writer has had its moment).
TEST(ReleaseRecognitionRace, HalfWrittenRecordIsNotTakenForTheLaterRelease) {
    BbsFixture bbs(kConfig + Log("YESTER.BBS", "1.02", 0) + Log("TODAY.BBS", "1.02", 43) + "trailing=50\n" + kSys);
    ASSERT_EQ(ClassifyCallLogSize(static_cast<int64_t>(fs::file_size(bbs / "ezy/TODAY.BBS"))), LogSize::Only148);
    RunResult run = bbs.RunVardo({"-q"});
    EXPECT_EQ(run.exitCode, 100) << run.err;
    EXPECT_NE(run.err.find("TODAY.BBS"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("record 44 (records are 106 bytes)"), std::string::npos) << run.err;
}

// The same half-written record while YESTER.BBS is of release 1.02 by its
// size: the two logs look like a mix of releases. Today's log is read with
// yesterday's release, so the record its writer completes a moment later
// (within the reader's wait for a torn record) is read whole: no mix.
TEST(ReleaseRecognitionRace, RecordCompletedMomentsLaterIsNoMixOfReleases) {
    BbsFixture whole(kConfig + Log("YESTER.BBS", "1.02", 3) + Log("TODAY.BBS", "1.02", 44) + kSys);
    const std::string today = ReadFile(whole / "ezy/TODAY.BBS");
    ASSERT_EQ(whole.RunVardo({"-q"}).exitCode, 0);

    BbsFixture bbs(kConfig + Log("YESTER.BBS", "1.02", 3) + Log("TODAY.BBS", "1.02", 1) + kSys);
    WriteFile(bbs / "ezy/TODAY.BBS", today.substr(0, 43 * 106 + 50));
    ASSERT_EQ(ClassifyCallLogSize(43 * 106 + 50), LogSize::Only148);
    pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        // The rest of the record, 50 ms on: by then vardo has usually sized
        // and read the log (if not, it finds the record whole, which proves
        // nothing but passes), and it waits for a torn record 250 ms.
        usleep(50 * 1000);
        int fd = open((bbs / "ezy/TODAY.BBS").c_str(), O_WRONLY | O_APPEND);
        ssize_t rest = static_cast<ssize_t>(today.size() - (43 * 106 + 50));
        _exit(fd >= 0 && write(fd, today.data() + 43 * 106 + 50, static_cast<size_t>(rest)) == rest ? 0 : 1);
    }
    RunResult run = bbs.RunVardo({"-q"});
    int status = 0;
    waitpid(writer, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer failed";
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Bulletins(bbs), Bulletins(whole));
}

// A 1.02 user base and 1.48 logs are each read as what they are.
TEST(ReleaseRecognitionUserBase, UsersExtFollowsItsOwnSize) {
    const std::string users = "[USERS.BBS]\nflags=0 messages=7 uploads=1 downloads=2 uploadkb=3 downloadkb=4\n"
                              "flags=0 messages=9 uploads=1 downloads=2 uploadkb=3 downloadkb=4\n[SYSINFO.BBS]\ntotalcalls=5\n";
    BbsFixture later(kConfig + Log("YESTER.BBS", "1.48", 2) + Log("TODAY.BBS", "1.48", 1) + "release 1.48\n" + users);
    BbsFixture mixed(kConfig + Log("YESTER.BBS", "1.48", 2) + Log("TODAY.BBS", "1.48", 1) + "release 1.02\n" + users);
    ASSERT_EQ(later.RunVardo().exitCode, 0);
    ASSERT_EQ(mixed.RunVardo().exitCode, 0);
    EXPECT_NE(ReadFile(later / "txt/LASTCALL.ASC").find("Messages posted   (16)"), std::string::npos);
    EXPECT_EQ(Bulletins(later), Bulletins(mixed));
}

TEST(HostReleaseOptionRun, BadValuesStopBeforeAnyFileIsRead) {
    BbsFixture bbs(kConfig + Log("YESTER.BBS", "1.02", 1) + Log("TODAY.BBS", "1.02", 1) + kSys);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--host-release", "1.49"}, {"-a", "--host-release"}, {"--host-release=2.00"}}) {
        SCOPED_TRACE(testing::PrintToString(args));
        RunResult run = bbs.RunVardo(args);
        EXPECT_EQ(run.exitCode, 64);
        EXPECT_EQ(run.err.rfind("vardo: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find("--host-release"), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(bbs / "txt/LASTCALL.ASC"));
    }
}

}  // namespace
}  // namespace vd::test
