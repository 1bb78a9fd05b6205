// Reading the call logs from their end lists what reading every call from
// the start lists, for every filter and roll-up, both record layouts, and
// logs with stretches never written (holes); and a sparse log of terabytes
// is never read through.
#include "generator/call_log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "tests/support/faulty_file_system.h"
#include "tests/support/test_support.h"

namespace vd {
namespace {

namespace fs = std::filesystem;
using test::FaultyFileSystem;
using test::TempDir;

// A log as the test makes it: a record, or nothing for a record never
// written (a hole where it spans whole blocks of the file system).
using Log = std::vector<std::optional<std::string>>;

std::string Encoded(const CallLogRecord& record, const CallLogLayout& layout) {
    std::string bytes(layout.size, '\0');
    record.EncodeInto(std::span<uint8_t>(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()), layout);
    return bytes;
}

void WriteLog(const fs::path& path, const Log& log, const CallLogLayout& layout) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    for (size_t k = 0; k < log.size(); ++k) {
        if (log[k]) {
            ASSERT_EQ(pwrite(fd, log[k]->data(), layout.size, static_cast<off_t>(k * layout.size)), static_cast<ssize_t>(layout.size));
        }
    }
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(log.size() * layout.size)), 0);
    close(fd);
}

// Calls of a few callers, often several of one caller in a row and close
// together, some local, with holes of a few blocks here and there.
Log RandomLog(std::mt19937& random, const CallLogLayout& layout, size_t calls) {
    static const char* names[] = {"Ann Lindqvist", "  ann lindqvist ", "Bert Olsen", "Clara Meyer", "", "Sysop"};
    Log log;
    int minute = static_cast<int>(random() % 600);
    size_t name = 0;
    while (log.size() < calls) {
        if (random() % 40 == 0) {
            // A hole of one to three blocks of 4 KB, and what is around it.
            const size_t records = (4096 * (1 + random() % 3)) / layout.size + 1;
            for (size_t k = 0; k < records && log.size() < calls; ++k) log.push_back(std::nullopt);
            continue;
        }
        if (random() % 3 != 0) name = random() % std::size(names);
        CallLogRecord r;
        r.Name = ShortString<35>(names[name]);
        r.Alias = ShortString<35>("Alias " + std::to_string(random() % 7));
        r.Location = ShortString<25>("Town " + std::to_string(random() % 5));
        r.Node = static_cast<uint8_t>(1 + random() % 4);
        r.Baud = random() % 4 == 0 ? 0 : static_cast<int32_t>(2400 * (1 + random() % 4));
        minute = (minute + static_cast<int>(random() % 25)) % (24 * 60);
        const int length = static_cast<int>(random() % 40);
        const int off = (minute + length) % (24 * 60);
        r.LogonTime = static_cast<uint16_t>(minute / 60 * 100 + minute % 60);
        r.LogoffTime = static_cast<uint16_t>(off / 60 * 100 + off % 60);
        r.Activity = static_cast<uint8_t>(random() % 256);
        log.push_back(Encoded(r, layout));
    }
    return log;
}

struct Reading {
    CallFilters filters;
    std::unordered_set<std::string> excluded;
    size_t wanted;
};

// Every listed line, all of its fields.
std::string Line(const ListedCall& call) {
    return Encoded(call.record, CallLogRecord::kLayout148) + " day " + std::to_string(static_cast<int>(call.day)) +
           " calls " + std::to_string(call.calls) + " " + std::to_string(call.logonMinute) + "-" +
           std::to_string(call.logoffMinute);
}

// The newest `lines` lines, newest first.
std::vector<std::string> Newest(const ListedCalls& listed, size_t lines) {
    std::vector<std::string> out;
    for (size_t k = listed.Count(); k >= 1 && out.size() < lines; --k) out.push_back(Line(listed.At(k)));
    return out;
}

void ExpectSameLines(const Log& yesterday, const Log& today, const CallLogLayout& layout, const Reading& reading) {
    TempDir dir;
    WriteLog(dir / "YESTER.BBS", yesterday, layout);
    WriteLog(dir / "TODAY.BBS", today, layout);

    // Every call, front to back, as a run always read them.
    ListedCalls everyCall(reading.filters, reading.excluded);
    const std::string zero(layout.size, '\0');
    for (const Log* log : {&yesterday, &today}) {
        const CallDay day = log == &yesterday ? CallDay::Yesterday : CallDay::Today;
        for (const auto& record : *log) {
            const std::string& bytes = record ? *record : zero;
            everyCall.Offer(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), layout, day);
        }
    }
    everyCall.Settle();

    PosixFileSystem posix;
    CallLog y(HostFile::OpenForReading(posix, DosPath{"YESTER.BBS", dir / "YESTER.BBS"}), layout, CallDay::Yesterday);
    CallLog t(HostFile::OpenForReading(posix, DosPath{"TODAY.BBS", dir / "TODAY.BBS"}), layout, CallDay::Today);
    EXPECT_EQ(y.Records(), static_cast<int64_t>(yesterday.size()));
    EXPECT_EQ(t.Records(), static_cast<int64_t>(today.size()));
    ListedCalls fromTheEnd(reading.filters, reading.excluded);
    ASSERT_EQ(ListNewestCalls(y, t, fromTheEnd, reading.wanted), nullptr);
    fromTheEnd.Settle();

    // The bulletins show the newest lines, as many as wanted and there are.
    const size_t shown = std::min({reading.wanted, ListedCalls::kCapacity, everyCall.Count()});
    EXPECT_EQ(std::min(fromTheEnd.Count(), std::min(reading.wanted, ListedCalls::kCapacity)), shown);
    EXPECT_EQ(Newest(fromTheEnd, shown), Newest(everyCall, shown));
}

TEST(CallLogFromTheEnd, ListsWhatReadingEveryCallListsForEveryFilter) {
    std::vector<Reading> readings;
    for (size_t wanted : {size_t{0}, size_t{1}, size_t{10}, size_t{200}, size_t{255}}) {
        readings.push_back({{}, {}, wanted});
        CallFilters hide;
        hide.hiddenNames = {"Sysop"};
        readings.push_back({hide, {}, wanted});
        CallFilters local;
        local.hideLocal = true;
        readings.push_back({local, {}, wanted});
        CallFilters excluded;
        excluded.hideExcluded = true;
        readings.push_back({excluded, {"BERT OLSEN"}, wanted});
        for (int minutes : {0, 15, 24 * 60}) {
            CallFilters collapse;
            collapse.collapseMinutes = minutes;
            readings.push_back({collapse, {}, wanted});
            CallFilters everything = collapse;
            everything.hideLocal = true;
            everything.hiddenNames = {"Clara Meyer", " "};  // " " hides the nameless calls of the holes too
            readings.push_back({everything, {}, wanted});
        }
    }
    std::mt19937 random(20261217);
    for (const CallLogLayout* layout : {&CallLogRecord::kLayout102, &CallLogRecord::kLayout148}) {
        for (int round = 0; round < 6; ++round) {
            const Log yesterday = RandomLog(random, *layout, random() % 3 == 0 ? 0 : random() % 1500);
            const Log today = RandomLog(random, *layout, random() % 1500);
            for (const Reading& reading : readings) {
                SCOPED_TRACE("layout " + std::to_string(layout->size) + ", round " + std::to_string(round) + ", wanted " +
                             std::to_string(reading.wanted) + ", collapse " +
                             std::to_string(reading.filters.collapseMinutes.value_or(-1)));
                ExpectSameLines(yesterday, today, *layout, reading);
            }
        }
    }
}

// A log that is almost all hole (a disk's worth of calls never written, as
// anyone can make with truncate) is neither read through nor walked call
// by call, whatever the filters; the day's calls still count every record.
TEST(CallLogFromTheEnd, AHugeSparseLogIsNeverReadThrough) {
    TempDir dir;
    const CallLogLayout& layout = CallLogRecord::kLayout102;
    // Fifteen tebibytes' worth of 106-byte records, where the file system
    // allows a file that large (ext4: 16 TiB), else 1 TiB.
    int64_t records = (int64_t{15} << 40) / 106;
    const int fd = open((dir / "TODAY.BBS").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    if (ftruncate(fd, static_cast<off_t>(records * 106)) != 0) {
        records = (int64_t{1} << 40) / 106;
        ASSERT_EQ(ftruncate(fd, static_cast<off_t>(records * 106)), 0) << std::strerror(errno);
    }
    // Three calls at the end.
    for (int k = 0; k < 3; ++k) {
        CallLogRecord r;
        r.Name = ShortString<35>("Caller " + std::to_string(k));
        r.Alias = ShortString<35>("Alias " + std::to_string(k));
        r.Baud = 9600;
        r.LogonTime = static_cast<uint16_t>(1200 + k);
        r.LogoffTime = static_cast<uint16_t>(1201 + k);
        const std::string bytes = Encoded(r, layout);
        ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>((records - 3 + k) * 106)), 106);
    }
    close(fd);
    test::WriteFile(dir / "YESTER.BBS", "");

    std::vector<CallFilters> filters(4);
    filters[1].hideLocal = true;  // every call of the hole is local: all of it hidden
    filters[2].collapseMinutes = 15;
    filters[3].hiddenNames = {" "};
    filters[3].collapseMinutes = 0;
    for (const CallFilters& f : filters) {
        SCOPED_TRACE("filters " + std::to_string(&f - filters.data()));
        PosixFileSystem posix;
        FaultyFileSystem counting(posix);
        CallLog y(HostFile::OpenForReading(counting, DosPath{"YESTER.BBS", dir / "YESTER.BBS"}), layout, CallDay::Yesterday);
        CallLog t(HostFile::OpenForReading(counting, DosPath{"TODAY.BBS", dir / "TODAY.BBS"}), layout, CallDay::Today);
        EXPECT_EQ(t.Records(), records);
        ListedCalls listed(f, {});
        ASSERT_EQ(ListNewestCalls(y, t, listed, 200), nullptr);
        listed.Settle();
        EXPECT_LE(counting.BytesRead("TODAY.BBS"), 1 << 20);
        ASSERT_GE(listed.Count(), 3u);
        EXPECT_EQ(listed.At(listed.Count()).record.Name.text, "Caller 2");
        if (f.hideLocal || !f.hiddenNames.empty()) {
            EXPECT_EQ(listed.Count(), 3u);
        } else if (f.collapseMinutes) {
            // The hole's calls, one after the other, are one line.
            ASSERT_EQ(listed.Count(), 4u);
            EXPECT_EQ(listed.At(1).calls, records - 3);
        } else {
            EXPECT_EQ(listed.Count(), 200u);
        }
    }
}

// A log cut short while it is read (the BBS's day rollover) is reported,
// not read past its new end: the caller looks again.
TEST(CallLogFromTheEnd, ALogCutWhileReadIsReportedAsCut) {
    TempDir dir;
    const CallLogLayout& layout = CallLogRecord::kLayout102;
    std::mt19937 random(7);
    Log today = RandomLog(random, layout, 3000);
    for (auto& record : today)
        if (!record) record = std::string(layout.size, 'x');
    WriteLog(dir / "TODAY.BBS", today, layout);
    test::WriteFile(dir / "YESTER.BBS", "");
    PosixFileSystem posix;
    FaultyFileSystem faulty(posix);
    faulty.ShrinkAfterRead("TODAY.BBS", 1, 106 * 100);
    CallLog y(HostFile::OpenForReading(faulty, DosPath{"YESTER.BBS", dir / "YESTER.BBS"}), layout, CallDay::Yesterday);
    CallLog t(HostFile::OpenForReading(faulty, DosPath{"TODAY.BBS", dir / "TODAY.BBS"}), layout, CallDay::Today);
    CallFilters collapse;
    collapse.collapseMinutes = 10;
    ListedCalls listed(collapse, {});
    EXPECT_EQ(ListNewestCalls(y, t, listed, 200), &t);
    t.LookAgain();
    EXPECT_EQ(t.Records(), 100);
}

}  // namespace
}  // namespace vd
