// The user-base scan: its sums, and the percentage it shows on the way.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "common/bbs_records.h"
#include "platform/file_system.h"
#include "platform/host_path.h"
#include "tests/support/test_support.h"
#include "generator/user_base.h"

namespace vd {
namespace {

struct ScanResult {
    CallStats stats;
    std::vector<int> percents;  // in the order shown
};

ScanResult Scan(const test::TempDir& dir, const std::string& users, const std::string& ext) {
    test::WriteFile(dir / "USERS.BBS", users);
    test::WriteFile(dir / "USERSEXT.BBS", ext);
    PosixFileSystem posix;
    RecordReader u(posix, ResolveDosName((dir / "USERS.BBS").string(), FileOp::Open), UserRecord::kSize);
    RecordReader e(posix, ResolveDosName((dir / "USERSEXT.BBS").string(), FileOp::Open), UserExtRecord::kSize);
    std::ostringstream out;
    Console console(out, true);
    ScanResult result;
    ScanUserBase(u, e, result.stats, console);
    std::string text = out.str();
    std::regex progress("\x1b\\[20G\\( *([0-9]+)%\\)");
    for (std::sregex_iterator it(text.begin(), text.end(), progress), end; it != end; ++it)
        result.percents.push_back(std::stoi((*it)[1]));
    return result;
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

}  // namespace
}  // namespace vd
