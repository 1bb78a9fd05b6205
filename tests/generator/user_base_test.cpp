// The user-base scan: its sums, and the percentage it shows on the way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <regex>
#include <sstream>

#include "common/bbs_records.h"
#include "generator/user_base.h"
#include "platform/file_system.h"
#include "platform/host_path.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/test_support.h"

namespace vd {
namespace {

struct ScanResult {
    CallStats stats;
    std::vector<int> percents;  // in the order shown
    std::optional<DosError> error;
};

bool operator==(const CallStats& a, const CallStats& b) {
    return a.MessagesPosted == b.MessagesPosted && a.Uploads == b.Uploads && a.Downloads == b.Downloads &&
           a.UploadsKB == b.UploadsKB && a.DownloadsKB == b.DownloadsKB && a.TotalCalls == b.TotalCalls;
}

std::vector<int> Percents(const std::string& text) {
    std::vector<int> percents;
    std::regex progress("\x1b\\[20G\\( *([0-9]+)%\\)");
    for (std::sregex_iterator it(text.begin(), text.end(), progress), end; it != end; ++it)
        percents.push_back(std::stoi((*it)[1]));
    return percents;
}

// The files as they are in dir, through fs, scanned by scan. A failed read
// is kept with what was shown before it.
template <typename Scan>
ScanResult ScanFilesBy(const test::TempDir& dir, size_t extSize, FileSystem& fs, std::string* console, Scan&& scan) {
    RecordReader u(fs, ResolveDosName((dir / "USERS.BBS").string(), FileOp::Open), UserRecord::kSize);
    RecordReader e(fs, ResolveDosName((dir / "USERSEXT.BBS").string(), FileOp::Open), extSize);
    u.SetTornRecordWait(std::chrono::milliseconds(0));
    e.SetTornRecordWait(std::chrono::milliseconds(0));
    std::ostringstream out;
    Console shown(out, true);
    ScanResult result;
    try {
        scan(u, e, result.stats, shown);
    } catch (const DosError& error) {
        result.error = error;
    }
    result.percents = Percents(out.str());
    if (console) *console = out.str();
    return result;
}

// A user base of twoReadersFrom users or more is read by several readers at
// once, as the machine's cores allow.
ScanResult ScanFiles(const test::TempDir& dir, size_t extSize, int64_t twoReadersFrom, FileSystem& fs, std::string* console = nullptr) {
    return ScanFilesBy(dir, extSize, fs, console, [&](RecordReader& u, RecordReader& e, CallStats& stats, Console& shown) {
        ScanUserBase(u, e, stats, shown, twoReadersFrom);
    });
}

// By that many readers, whatever the machine.
ScanResult ScanFilesWith(const test::TempDir& dir, size_t extSize, int readers, FileSystem& fs, std::string* console = nullptr) {
    return ScanFilesBy(dir, extSize, fs, console, [&](RecordReader& u, RecordReader& e, CallStats& stats, Console& shown) {
        ScanUserBaseWith(u, e, stats, shown, readers);
    });
}

ScanResult Scan(const test::TempDir& dir, const std::string& users, const std::string& ext) {
    test::WriteFile(dir / "USERS.BBS", users);
    test::WriteFile(dir / "USERSEXT.BBS", ext);
    PosixFileSystem posix;
    return ScanFiles(dir, UserExtRecord::kSize, kTwoReadersFrom, posix);
}

std::string Users(int count, uint8_t flags = 0) {
    std::string records(static_cast<size_t>(count) * UserRecord::kSize, '\0');
    for (int i = 0; i < count; ++i) records[static_cast<size_t>(i) * UserRecord::kSize + UserRecord::kFlagsAt] = static_cast<char>(flags);
    return records;
}

std::string Ext(const std::vector<UserExtRecord>& users) {
    std::string records;
    for (const UserExtRecord& u : users) {
        std::vector<uint8_t> bytes(UserExtRecord::kSize, 0);
        u.EncodeInto(bytes);
        records.append(bytes.begin(), bytes.end());
    }
    return records;
}

// first, first + 1, ..., last
std::vector<int> Span(int first, int last) {
    std::vector<int> values;
    for (int v = first; v <= last; ++v) values.push_back(v);
    return values;
}

std::vector<int> Join(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(ScanUserBase, ShowsEachWholePercentOnceInOrder) {
    // Worked out by hand: the share of the file read, in whole percent cut
    // down, each value once.
    struct Row {
        int count;
        std::vector<int> percents;
    };
    const std::vector<Row> rows = {
        {1, {100}},
        {3, {33, 66, 100}},
        {6, {16, 33, 50, 66, 83, 100}},
        {7, {14, 28, 42, 57, 71, 85, 100}},
        {99, Join(Span(1, 98), {100})},  // 98 of 99 is still 98 %
        {100, Span(1, 100)},
        {250, Span(0, 100)},   // the first two users are under one percent
        {1001, Span(0, 100)},  // the first ten are
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.count << " users");
        test::TempDir dir;
        ScanResult r = Scan(dir, Users(row.count), Ext(std::vector<UserExtRecord>(static_cast<size_t>(row.count))));
        EXPECT_EQ(r.percents, row.percents);
    }
}

TEST(ScanUserBase, SumsCountedUsersInThirtyTwoBits) {
    test::TempDir dir;
    UserExtRecord a{60000, 65535, 1, 2147483647, -5};
    UserExtRecord b{60000, 1, 2, 1, -7};
    UserExtRecord flagged{1, 1, 1, 1, 1};
    std::string users = Users(1, 0xEF) + Users(1, 0x10) + Users(1, 0x00);
    ScanResult r = Scan(dir, users, Ext({a, flagged, b}));
    EXPECT_EQ(r.stats.MessagesPosted, 120000);
    EXPECT_EQ(r.stats.Uploads, 65536);
    EXPECT_EQ(r.stats.Downloads, 3);
    EXPECT_EQ(r.stats.UploadsKB, -2147483647 - 1) << "the sum wraps around";
    EXPECT_EQ(r.stats.DownloadsKB, -12);
    EXPECT_EQ(r.percents, (std::vector<int>{33, 66, 100}));
}

TEST(ScanUserBase, EmptyUserBaseShowsNothingAndReadsNoExtension) {
    test::TempDir dir;
    ScanResult r = Scan(dir, "", "not even one record");
    EXPECT_TRUE(r.percents.empty());
    EXPECT_EQ(r.stats.MessagesPosted, 0);
}

// A user base of count users, all fields different, every seventh flagged
// "no statistics" (with other flags beside it) and every fifth with other
// flags only; extension records of extSize bytes.
struct UserBase {
    std::string users, ext;
};

UserBase Varied(int count, size_t extSize) {
    UserBase base{Users(count), ""};
    for (int i = 0; i < count; ++i) {
        const auto flags = static_cast<uint8_t>(i % 7 == 3 ? 0x10 | 0x81 : i % 5 == 1 ? 0xEF : 0x00);
        base.users[static_cast<size_t>(i) * UserRecord::kSize + UserRecord::kFlagsAt] = static_cast<char>(flags);
        const auto n = static_cast<uint32_t>(i) * 2654435761u;
        UserExtRecord r{static_cast<uint16_t>(n), static_cast<uint16_t>(n >> 7), static_cast<uint16_t>(n >> 13),
                        static_cast<int32_t>(n), static_cast<int32_t>(n * 7 + 11)};
        std::vector<uint8_t> bytes(extSize, static_cast<uint8_t>(i));  // the rest of the record is not summed
        r.EncodeInto(std::span<uint8_t>(bytes).first(UserExtRecord::kSize));
        base.ext.append(bytes.begin(), bytes.end());
    }
    return base;
}

// One reader, and two from the smallest user base that allows two.
constexpr int64_t kOneReader = INT64_MAX;
constexpr int64_t kTwoReaders = 0;

void ExpectSameScan(const ScanResult& one, const ScanResult& two) {
    EXPECT_TRUE(one.stats == two.stats);
    EXPECT_EQ(one.stats.MessagesPosted, two.stats.MessagesPosted);
    EXPECT_EQ(one.stats.UploadsKB, two.stats.UploadsKB);
    EXPECT_EQ(one.percents, two.percents);
    ASSERT_EQ(one.error.has_value(), two.error.has_value());
    if (one.error) {
        EXPECT_EQ(one.error->code(), two.error->code());
        EXPECT_EQ(one.error->dosName(), two.error->dosName());
        EXPECT_EQ(one.error->reason(), two.error->reason());
    }
}

TEST(ScanUserBaseInTwoHalves, SumsAndShowsWhatOneReaderDoes) {
    PosixFileSystem posix;
    // Odd and even counts, a few users, and more than one buffer of them.
    for (int count : {0, 1, 2, 3, 7, 100, 1001, 1536, 4099}) {
        for (size_t extSize : {UserExtRecord::kSize, UserExtRecord::kSize148}) {
            SCOPED_TRACE(testing::Message() << count << " users, " << extSize << "-byte extension records");
            test::TempDir dir;
            UserBase base = Varied(count, extSize);
            test::WriteFile(dir / "USERS.BBS", base.users);
            test::WriteFile(dir / "USERSEXT.BBS", base.ext);
            std::string oneShown, twoShown;
            ScanResult one = ScanFiles(dir, extSize, kOneReader, posix, &oneShown);
            ScanResult two = ScanFiles(dir, extSize, kTwoReaders, posix, &twoShown);
            ExpectSameScan(one, two);
            EXPECT_EQ(oneShown, twoShown) << "the console, byte for byte";
            EXPECT_FALSE(one.error.has_value());
            // Not a sum of nothing: the users counted made a difference.
            if (count >= 3) {
                EXPECT_NE(one.stats.DownloadsKB, 0);
            }
        }
    }
}

// A user base larger than a 32-bit size or offset can say: its extension
// past 4 GiB, and the second half starting past 2 GiB into it, the users
// never written (holes) being users of nothing. Every user is counted in
// its place, by one reader and by two.
TEST(ScanUserBase, AUserBasePastFourGibibytesIsReadWhole) {
    constexpr int64_t kUsers = (int64_t{1} << 32) / UserExtRecord::kSize + 1000;
    constexpr int64_t kPastTwoGiB = (int64_t{1} << 31) / UserExtRecord::kSize + 1;
    constexpr int64_t kPastFourGiB = (int64_t{1} << 32) / UserExtRecord::kSize + 1;
    const std::vector<int64_t> written = {0, kUsers / 2 - 1, kUsers / 2, kPastTwoGiB, kPastFourGiB, kUsers - 1};
    test::TempDir dir;
    auto sparse = [&](const char* name, int64_t bytes) {
        const int fd = open((dir / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        EXPECT_GE(fd, 0) << std::strerror(errno);
        if (ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    };
    const int users = sparse("USERS.BBS", kUsers * int64_t{UserRecord::kSize});
    const int ext = sparse("USERSEXT.BBS", kUsers * int64_t{UserExtRecord::kSize});
    if (users < 0 || ext < 0) GTEST_SKIP() << "the file system takes no sparse file of 4 GiB";
    CallStats expected{};
    for (size_t k = 0; k < written.size(); ++k) {
        const auto n = static_cast<int32_t>(k + 1);
        const UserExtRecord r{static_cast<uint16_t>(n), static_cast<uint16_t>(10 * n), static_cast<uint16_t>(100 * n),
                              100'000'000 * n, -1000 * n};
        std::vector<uint8_t> bytes(UserExtRecord::kSize, 0);
        r.EncodeInto(bytes);
        ASSERT_EQ(pwrite(ext, bytes.data(), bytes.size(), static_cast<off_t>(written[k] * int64_t{UserExtRecord::kSize})),
                  static_cast<ssize_t>(bytes.size()));
        expected.MessagesPosted += r.MessagesPosted;
        expected.Uploads += r.Uploads;
        expected.Downloads += r.Downloads;
        expected.UploadsKB += r.UploadsKB;
        expected.DownloadsKB += r.DownloadsKB;
    }
    // One user more, flagged "no statistics", whose numbers are not summed.
    const uint8_t flags = UserRecord::kNoStatistics;
    ASSERT_EQ(pwrite(users, &flags, 1, static_cast<off_t>((kPastFourGiB + 1) * int64_t{UserRecord::kSize} + UserRecord::kFlagsAt)), 1);
    std::vector<uint8_t> ignored(UserExtRecord::kSize, 0);
    UserExtRecord{9, 9, 9, 9, 9}.EncodeInto(ignored);
    ASSERT_EQ(pwrite(ext, ignored.data(), ignored.size(), static_cast<off_t>((kPastFourGiB + 1) * int64_t{UserExtRecord::kSize})),
              static_cast<ssize_t>(ignored.size()));
    close(users);
    close(ext);

    PosixFileSystem posix;
    for (int64_t from : {kOneReader, kTwoReaders}) {
        SCOPED_TRACE(from == kOneReader ? "one reader" : "two readers");
        ScanResult r = ScanFiles(dir, UserExtRecord::kSize, from, posix);
        ASSERT_FALSE(r.error.has_value()) << r.error->reason();
        EXPECT_TRUE(r.stats == expected) << r.stats.MessagesPosted << " messages, " << r.stats.UploadsKB << " KB up";
        EXPECT_EQ(r.stats.UploadsKB, 2'100'000'000);
        EXPECT_EQ(r.percents, Span(0, 100));
    }
}

// Stretches that the file system keeps as holes (never written, read as
// zero bytes) add nothing and are never read: the sums and every percent
// shown are those of the same files written out whole, by one reader and
// by two, and far fewer bytes are read.
TEST(ScanUserBase, HolesAreSkippedWithTheSumsAndPercentsOfReadingEveryUser) {
    constexpr int kUsers = 30000;
    // Extensions in holes from user 1000 to 21000 and from 25000 to the
    // end; the users' own records in a hole from 21000 to 24000.
    struct Stretch {
        int from, to;
    };
    const Stretch extHoles[] = {{1000, 21000}, {25000, kUsers}};
    const Stretch usersHole = {21000, 24000};
    const UserBase whole = Varied(kUsers, UserExtRecord::kSize);
    UserBase dense = whole;
    for (const Stretch& h : extHoles)
        std::fill_n(dense.ext.begin() + h.from * static_cast<long>(UserExtRecord::kSize),
                    (h.to - h.from) * static_cast<long>(UserExtRecord::kSize), '\0');
    std::fill_n(dense.users.begin() + usersHole.from * static_cast<long>(UserRecord::kSize),
                (usersHole.to - usersHole.from) * static_cast<long>(UserRecord::kSize), '\0');
    // The same bytes, with the zeros of those stretches left unwritten.
    auto writeSparse = [](const std::filesystem::path& path, const std::string& bytes, size_t recordSize,
                          const std::vector<Stretch>& holes) {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, static_cast<off_t>(bytes.size())), 0);
        int at = 0;
        for (const Stretch& hole : holes) {
            const size_t from = static_cast<size_t>(at) * recordSize, to = static_cast<size_t>(hole.from) * recordSize;
            ASSERT_EQ(pwrite(fd, bytes.data() + from, to - from, static_cast<off_t>(from)), static_cast<ssize_t>(to - from));
            at = hole.to;
        }
        const size_t from = static_cast<size_t>(at) * recordSize;
        if (from < bytes.size()) {
            ASSERT_EQ(pwrite(fd, bytes.data() + from, bytes.size() - from, static_cast<off_t>(from)),
                      static_cast<ssize_t>(bytes.size() - from));
        }
        close(fd);
    };
    PosixFileSystem posix;
    for (int64_t from : {kOneReader, kTwoReaders}) {
        SCOPED_TRACE(from == kOneReader ? "one reader" : "two halves");
        test::TempDir denseDir, sparseDir;
        test::WriteFile(denseDir / "USERS.BBS", dense.users);
        test::WriteFile(denseDir / "USERSEXT.BBS", dense.ext);
        writeSparse(sparseDir / "USERS.BBS", dense.users, UserRecord::kSize, {usersHole});
        writeSparse(sparseDir / "USERSEXT.BBS", dense.ext, UserExtRecord::kSize, {extHoles[0], extHoles[1]});
        test::FaultyFileSystem denseCount(posix), sparseCount(posix);
        std::string denseShown, sparseShown;
        const ScanResult read = ScanFiles(denseDir, UserExtRecord::kSize, from, denseCount, &denseShown);
        const ScanResult skipped = ScanFiles(sparseDir, UserExtRecord::kSize, from, sparseCount, &sparseShown);
        ExpectSameScan(read, skipped);
        EXPECT_EQ(denseShown, sparseShown) << "the console, byte for byte";
        EXPECT_FALSE(skipped.error.has_value());
        EXPECT_NE(skipped.stats.DownloadsKB, 0);
        EXPECT_LT(sparseCount.BytesRead("USERSEXT.BBS"), denseCount.BytesRead("USERSEXT.BBS") / 3);
    }
}

TEST(ScanUserBaseInTwoHalves, AFailedReadInEitherHalfIsReportedAsByOneReader) {
    constexpr int kUsers = 3001;
    struct Case {
        const char* what;
        size_t usersBytes;  // of USERS.BBS kept
        size_t extRecords;  // of USERSEXT.BBS kept
        size_t extTail;     // bytes of one more extension record
    };
    const std::vector<Case> cases = {
        {"no extension record at all", kUsers * UserRecord::kSize, 0, 0},
        {"the extension ends early in the first half", kUsers * UserRecord::kSize, 700, 0},
        {"the extension ends inside a record of the first half", kUsers * UserRecord::kSize, 1499, 50},
        {"the extension ends at the first record of the second half", kUsers * UserRecord::kSize, 1500, 0},
        {"the extension ends inside a record of the second half", kUsers * UserRecord::kSize, 2600, 13},
        {"the extension lacks only the last record", kUsers * UserRecord::kSize, kUsers - 1, 0},
        {"the user base ends inside its last record", kUsers * UserRecord::kSize - 40, kUsers, 0},
    };
    PosixFileSystem posix;
    for (size_t extSize : {UserExtRecord::kSize, UserExtRecord::kSize148}) {
        const UserBase base = Varied(kUsers, extSize);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << ", " << extSize << "-byte extension records");
            test::TempDir dir;
            test::WriteFile(dir / "USERS.BBS", base.users.substr(0, c.usersBytes));
            test::WriteFile(dir / "USERSEXT.BBS", base.ext.substr(0, c.extRecords * extSize + c.extTail));
            std::string oneShown, twoShown;
            ScanResult one = ScanFiles(dir, extSize, kOneReader, posix, &oneShown);
            ScanResult two = ScanFiles(dir, extSize, kTwoReaders, posix, &twoShown);
            ASSERT_TRUE(one.error.has_value());
            EXPECT_EQ(one.error->code(), kReadPastEnd);
            ExpectSameScan(one, two);
            EXPECT_EQ(oneShown, twoShown);
        }
    }
    // A disk that fails every read of the extension, whichever half asks first.
    test::TempDir dir;
    const UserBase base = Varied(kUsers, UserExtRecord::kSize);
    test::WriteFile(dir / "USERS.BBS", base.users);
    test::WriteFile(dir / "USERSEXT.BBS", base.ext);
    std::vector<ScanResult> results;
    for (int64_t from : {kOneReader, kTwoReaders}) {
        test::FaultyFileSystem faulty(posix);
        faulty.Fail(test::FileCall::Read, "USERSEXT.BBS", 1, EIO, true);
        results.push_back(ScanFiles(dir, UserExtRecord::kSize, from, faulty));
    }
    ASSERT_TRUE(results[0].error.has_value());
    EXPECT_EQ(results[0].error->reason(), std::strerror(EIO));
    ExpectSameScan(results[0], results[1]);
}

// Up to eight readers, each on its own part of whole records: the sums,
// every percent shown and the first error in the files are those of one
// reader, whichever part meets it and whichever part finishes first.
TEST(ScanUserBaseInParts, AnyNumberOfReadersSumsShowsAndFailsAsOneReader) {
    constexpr int kUsers = 5003;
    struct Case {
        const char* what;
        size_t extRecords;  // of USERSEXT.BBS kept
        size_t extTail;     // bytes of one more extension record
    };
    const std::vector<Case> cases = {
        {"whole", kUsers, 0},
        {"the extension ends in the first of eight parts", 300, 7},
        {"the extension ends in a middle part", 2600, 0},
        {"the extension ends inside a record of the last part", kUsers - 2, 100},
    };
    PosixFileSystem posix;
    const UserBase base = Varied(kUsers, UserExtRecord::kSize);
    for (const Case& c : cases) {
        test::TempDir dir;
        test::WriteFile(dir / "USERS.BBS", base.users);
        test::WriteFile(dir / "USERSEXT.BBS", base.ext.substr(0, c.extRecords * UserExtRecord::kSize + c.extTail));
        std::string oneShown;
        const ScanResult one = ScanFilesWith(dir, UserExtRecord::kSize, 1, posix, &oneShown);
        EXPECT_EQ(one.error.has_value(), c.extRecords < kUsers) << c.what;
        for (int readers : {2, 3, 5, 8, 50}) {
            SCOPED_TRACE(testing::Message() << c.what << ", " << readers << " readers");
            std::string shown;
            const ScanResult parts = ScanFilesWith(dir, UserExtRecord::kSize, readers, posix, &shown);
            ExpectSameScan(one, parts);
            EXPECT_EQ(oneShown, shown) << "the console, byte for byte";
        }
    }
    // A disk that fails every read of the extension, whichever part asks
    // first; and one whose third read fails, wherever that is.
    test::TempDir dir;
    test::WriteFile(dir / "USERS.BBS", base.users);
    test::WriteFile(dir / "USERSEXT.BBS", base.ext);
    for (int nth : {1, 3}) {
        test::FaultyFileSystem faulty(posix);
        faulty.Fail(test::FileCall::Read, "USERSEXT.BBS", nth, EIO, true);
        const ScanResult parts = ScanFilesWith(dir, UserExtRecord::kSize, 8, faulty);
        ASSERT_TRUE(parts.error.has_value()) << nth;
        EXPECT_EQ(parts.error->reason(), std::strerror(EIO));
        EXPECT_EQ(parts.error->code(), kReadPastEnd);
    }
}

TEST(ScanUserBaseInParts, ReadersFollowTheUsersAndTheCoresToSpare) {
    struct Row {
        int64_t users;
        int cores;
        int readers;
    };
    const std::vector<Row> rows = {
        {19999, 8, 1},       // too few users for a second reader
        {20000, 8, 2},       // each reader at least 10,000 users
        {39999, 8, 3},
        {80000, 8, 8},
        {1000000, 15, 8},    // never more than eight
        {1000000, 2, 2},     // no more than the cores
        {1000000, 1, 1},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ReadersFor(row.users, kTwoReadersFrom, row.cores), row.readers) << row.users << " users, " << row.cores << " cores";
}

}  // namespace
}  // namespace vd
