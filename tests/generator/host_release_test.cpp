// Which host release vardo reads the call logs and the user base as: told
// from the files' sizes, the other log, the user base and the records
// themselves, or stated with --host-release.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <sstream>

#include "common/host_release.h"
#include "tests/support/bbs_fixture.h"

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
    const ReadingsValid Sound102{true, false}, Sound148{false, true}, Either{true, true}, Neither{false, false};
    struct Case {
        const char* what;
        std::optional<HostRelease> stated;
        CallLogEvidence evidence;
        ReadingsValid yesterdayRecords, todayRecords;  // both logs together: sound where both are
        CallLogDecision yesterday, today;
        const char* asked;  // the record checks, in order: Y, T, or B for both logs at once
    };
    const Case cases[] = {
        {"both logs 1.02", {}, {O102, O102, {}}, {}, {}, {V102, By::LogSize}, {V102, By::LogSize}, ""},
        {"both logs 1.48", {}, {O148, O148, {}}, {}, {}, {V148, By::LogSize}, {V148, By::LogSize}, ""},
        // The day of the upgrade from 1.02: each log as what it holds.
        {"upgrade day", {}, {O102, O148, V148}, Sound102, Sound148, {V102, By::LogSize}, {V148, By::LogSize}, "Y"},
        {"upgrade day, quick", {}, {O102, O148, {}}, Sound102, Sound148, {V102, By::LogSize}, {V148, By::LogSize}, "YT"},
        {"upgrade day, records sound either way", {}, {O102, O148, V148}, Either, Either, {V102, By::LogSize},
         {V148, By::LogSize}, "Y"},
        {"back to 1.02", {}, {O148, O102, V148}, Sound148, Sound102, {V148, By::LogSize}, {V102, By::LogSize}, "T"},
        {"empty log follows the other", {}, {Both, O148, V148}, Either, Sound148, {V148, By::OtherLog}, {V148, By::LogSize}, "Y"},
        {"and the other way", {}, {O102, Both, V102}, Sound102, Either, {V102, By::LogSize}, {V102, By::OtherLog}, "T"},
        {"torn log follows the other", {}, {O148, None, V148}, Sound148, Sound148, {V148, By::LogSize}, {V148, By::OtherLog}, "T"},
        {"torn 1.48 log on the upgrade day", {}, {O102, None, {}}, Sound102, Sound148, {V102, By::LogSize},
         {V148, By::Records}, "YT"},
        {"torn log whose records say nothing follows", {}, {O102, None, {}}, Sound102, Neither, {V102, By::LogSize},
         {V102, By::OtherLog}, "YT"},
        {"one log against the user base: the records agree", {}, {Both, O148, V102}, Either, Either, {V148, By::OtherLog},
         {V148, By::LogSize}, "TY"},
        {"one log alone: the records agree", {}, {O148, Both, {}}, Sound148, Either, {V148, By::LogSize}, {V148, By::OtherLog}, "YT"},
        {"one log alone: half a 1.02 record", {}, {Both, O148, {}}, Either, Sound102, {V102, By::OtherLog}, {V102, By::Records}, "TY"},
        {"one log alone: half a 1.48 record", {}, {O102, Both, {}}, Sound148, Either, {V148, By::Records}, {V148, By::OtherLog}, "YT"},
        {"one log alone, neither reading sound", {}, {None, O102, {}}, Neither, Neither, {V102, By::OtherLog},
         {V102, By::LogSize}, "TY"},
        {"user base 1.48", {}, {Both, Both, V148}, {}, {}, {V148, By::UserBase}, {V148, By::UserBase}, "YT"},
        {"user base 1.02", {}, {Both, None, V102}, {}, {}, {V102, By::UserBase}, {V102, By::UserBase}, "YT"},
        {"user base 1.48, records that agree", {}, {Both, Both, V148}, Sound148, Either, {V148, By::UserBase},
         {V148, By::UserBase}, "YT"},
        // The day after the upgrade, before the first call: yesterday's 1.02
        // calls in a block of 6,784 bytes, the user base converted.
        {"user base 1.48, 1.02 calls beside an empty log", {}, {Both, Both, V148}, Sound102, Either, {V102, By::Records},
         {V148, By::UserBase}, "YT"},
        {"user base 1.02, 1.48 calls beside an empty log", {}, {Both, Both, V102}, Either, Sound148, {V102, By::UserBase},
         {V148, By::Records}, "YT"},
        {"user base 1.48, records that say nothing", {}, {Both, None, V148}, Neither, Neither, {V148, By::UserBase},
         {V148, By::UserBase}, "YT"},
        {"records: only 1.48 sound", {}, {Both, Both, {}}, Sound148, Either, {V148, By::Records}, {V148, By::Records}, "B"},
        {"records: both sound", {}, {Both, Both, {}}, Either, Either, {V102, By::Records}, {V102, By::Records}, "B"},
        {"records: neither sound", {}, {Both, None, {}}, Neither, Sound148, {V102, By::Records}, {V102, By::Records}, "B"},
        {"records: only 1.02 sound", {}, {Both, Both, {}}, Sound102, Either, {V102, By::Records}, {V102, By::Records}, "B"},
        {"logs that cannot be sized say nothing", {}, {std::nullopt, std::nullopt, V148}, {}, {}, {V148, By::UserBase},
         {V148, By::UserBase}, "YT"},
        {"stated over everything", V102, {O148, O148, V148}, Sound148, Sound148, {V102, By::Stated}, {V102, By::Stated}, ""},
        {"stated 1.48", V148, {Both, Both, {}}, {}, {}, {V148, By::Stated}, {V148, By::Stated}, ""},
        {"stated over a mix", V148, {O102, O148, V148}, {}, {}, {V148, By::Stated}, {V148, By::Stated}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string asked;
        CallLogReleases d = DecideCallLogReleases(c.stated, c.evidence, [&](LogsToCheck which) {
            switch (which) {
            case LogsToCheck::Yesterday: asked += "Y"; return c.yesterdayRecords;
            case LogsToCheck::Today: asked += "T"; return c.todayRecords;
            case LogsToCheck::Both: break;
            }
            asked += "B";
            return ReadingsValid{c.yesterdayRecords.v102 && c.todayRecords.v102, c.yesterdayRecords.v148 && c.todayRecords.v148};
        });
        EXPECT_EQ(d.yesterday.release, c.yesterday.release);
        EXPECT_EQ(d.yesterday.by, c.yesterday.by);
        EXPECT_EQ(d.today.release, c.today.release);
        EXPECT_EQ(d.today.by, c.today.by);
        EXPECT_EQ(asked, c.asked);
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
        // The day the host moves from 1.02 to a later release: yesterday's
        // log of 1.02 calls, today's of 1.48 calls, each read as it is.
        RecognitionCase{"UpgradeDay", kConfig + Log("YESTER.BBS", "1.02", 3) + Log("TODAY.BBS", "1.48", 2) + UserBase("1.48", 3),
                        {}},
        RecognitionCase{"UpgradeDayQuick", kConfig + Log("YESTER.BBS", "1.02", 3) + Log("TODAY.BBS", "1.48", 2) + kSys, {"-q"}},
        RecognitionCase{"UpgradeDayWithAnOldUserBase",
                        kConfig + Log("YESTER.BBS", "1.02", 3) + Log("TODAY.BBS", "1.48", 2) + UserBase("1.02", 3), {}},
        RecognitionCase{"BackFrom148To102", kConfig + Log("YESTER.BBS", "1.48", 3) + Log("TODAY.BBS", "1.02", 2) + kSys, {"-q"}},
        // Past the first block of 6,784 bytes on both sides.
        RecognitionCase{"UpgradeDayLongLogs",
                        kConfig + Log("YESTER.BBS", "1.02", 70) + Log("TODAY.BBS", "1.48", 60) + UserBase("1.48", 2), {}},
        // Today's log of the new release, torn by a record being written: its
        // size cannot tell, and its whole records say 1.48, not yesterday's
        // 1.02, so the torn record is one of 128 bytes.
        RecognitionCase{"UpgradeDayTornTodaysLog",
                        kConfig + Log("YESTER.BBS", "1.02", 3) + Log("TODAY.BBS", "1.48", 3) + "trailing=50\n" + kSys, {"-q"},
                        HostRelease::V1_48, Reference::Twin, 100, {"TODAY.BBS", "record 4 (records are 128 bytes)"}}),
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
        // The day after the upgrade, before the first call: yesterday's 64
        // calls of 1.02 in 6,784 bytes, the user base converted to 1.48. The
        // 1.02 calls make no sense as 1.48 records, so they are not read so.
        RecognitionCase{"DayAfterTheUpgradeBeforeTheFirstCall",
                        kConfig + Log("YESTER.BBS", "1.02", 64) + Log("TODAY.BBS", "1.48", 0) + UserBase("1.48", 2), {}},
        RecognitionCase{"BackTo102BeforeTheFirstCall",
                        kConfig + Log("YESTER.BBS", "1.48", 53) + Log("TODAY.BBS", "1.02", 0) + UserBase("1.02", 2), {}},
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
// size: the two logs look like a mix of releases. Today's records show it is
// no 1.48 log, so it is read as 1.02, and the record its writer completes a
// moment later (within the reader's wait for a torn record) is read whole.
TEST(ReleaseRecognitionRace, RecordCompletedMomentsLaterIsReadWithTheLogsOwnRelease) {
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
