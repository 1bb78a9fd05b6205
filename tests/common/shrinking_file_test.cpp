// Record files that shrink between two reads of the reader, as a BBS
// truncating its log at the day's rollover makes them: the reader hands out
// only records as they were written and ends, or meets a record cut in two
// as a read past the end, never garbage.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "common/record_file.h"
#include "platform/dos_error.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/test_support.h"

namespace vd {
namespace {

using test::FaultyFileSystem;
using test::FileCall;
using test::Bytes;
using test::TempDir;
using test::WriteFile;

constexpr size_t kRecord = 106;   // a call log record
constexpr int kWritten = 2000;    // more than one read takes in

Bytes Record(int n) {
    Bytes record(kRecord, '\0');
    for (size_t i = 0; i < kRecord; ++i) record[i] = static_cast<char>((n * 131 + static_cast<int>(i)) & 0xFF);
    return record;
}

TEST(ShrinkingFile, TheReaderEndsWhereTheFileNowEndsOrReportsTheRecordCutInTwo) {
    struct Case {
        const char* what;
        int nth;             // the read after which the file shrinks
        int64_t cutAt;       // bytes left
        bool tornRecord;     // the cut falls inside a record
    };
    const std::vector<Case> cases = {
        {"to nothing after the first read", 1, 0, false},
        {"to a few records after the first read", 1, 10 * kRecord, false},
        {"to most of itself after the first read", 1, (kWritten - 10) * static_cast<int64_t>(kRecord), false},
        {"inside a late record", 1, (kWritten - 10) * static_cast<int64_t>(kRecord) + 50, true},
        {"to most of itself after the second read", 2, (kWritten - 1) * static_cast<int64_t>(kRecord), false},
    };
    Bytes contents;
    for (int n = 0; n < kWritten; ++n) contents += Record(n);
    PosixFileSystem posix;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const DosPath path{"TODAY.BBS", dir / "TODAY.BBS"};
        WriteFile(path.host, contents);
        FaultyFileSystem faulty(posix);
        faulty.ShrinkAfterRead("TODAY.BBS", c.nth, static_cast<off_t>(c.cutAt));
        RecordReader reader(faulty, path, kRecord);
        reader.SetTornRecordWait(std::chrono::milliseconds(0));
        EXPECT_EQ(reader.RecordCount(), kWritten);

        int got = 0;
        bool torn = false;
        try {
            while (!reader.AtEnd()) {
                std::span<const uint8_t> record = reader.ReadRecord();
                ASSERT_EQ(Bytes(record.begin(), record.end()), Record(got)) << "record " << got + 1;
                ++got;
            }
        } catch (const DosError& error) {
            EXPECT_EQ(error.code(), kReadPastEnd);
            torn = true;
        }
        EXPECT_GE(faulty.Count(FileCall::Read, "TODAY.BBS"), c.nth + 1) << "the file was read again after it shrank";
        EXPECT_EQ(torn, c.tornRecord);
        // What was read before the cut may be handed out; nothing after it.
        EXPECT_GE(got, static_cast<int>(c.cutAt / static_cast<int64_t>(kRecord)));
        EXPECT_LT(got, kWritten);
    }
}

}  // namespace
}  // namespace vd
