// Every record file the programs read, cut at every length of a valid
// file: the whole records before the cut come back as written, and the
// piece after them is a read past the end, never a record.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "common/config_record.h"
#include "common/record_file.h"
#include "platform/dos_error.h"
#include "platform/file_system.h"
#include "platform/host_path.h"
#include "tests/support/test_support.h"

namespace vd {
namespace {

using test::Bytes;
using test::InDirectory;
using test::TempDir;
using test::WriteFile;

// A file's bytes: every record different, every byte of a record too.
Bytes Records(size_t recordSize, int count) {
    Bytes bytes;
    // 31 per record and 7 per byte: record 0 starts 1, 8, 15 and record 1 starts 32, 39, 46. As 7
    // is odd, values repeat only after 256 bytes, more than the longest record here, so a shifted
    // or swapped record cannot pass as the right one.
    for (int r = 0; r < count; ++r)
        for (size_t i = 0; i < recordSize; ++i) bytes += static_cast<char>((r * 31 + static_cast<int>(i) * 7 + 1) & 0xFF);
    return bytes;
}

struct RecordFile {
    const char* name;
    size_t recordSize;
    int records;  // in the valid file
};

TEST(RecordReader, EveryFileCutAtEveryLengthGivesItsWholeRecordsThenAReadPastTheEnd) {
    const std::vector<RecordFile> files = {
        {"TODAY.BBS", 106, 3}, {"USERS.BBS", 128, 3}, {"USERSEXT.BBS", 192, 3}, {"SYSINFO.BBS", 168, 1}};
    TempDir dir;
    PosixFileSystem posix;
    for (const RecordFile& file : files) {
        const Bytes valid = Records(file.recordSize, file.records);
        // The name is what a DosError must report; the second part is where the file is.
        const DosPath path{file.name, dir / file.name};
        for (size_t length = 0; length <= valid.size(); ++length) {
            SCOPED_TRACE(std::string(file.name) + " cut at " + std::to_string(length));
            WriteFile(path.host, valid.substr(0, length));
            RecordReader reader(posix, path, file.recordSize);
            // No waiting for the rest of a torn record, which never comes here; the loop makes one
            // at nearly every length.
            reader.SetTornRecordWait(std::chrono::milliseconds(0));
            // For TODAY.BBS cut at 250 this is 2, with a piece of 38 bytes left over.
            const size_t whole = length / file.recordSize;
            EXPECT_EQ(reader.RecordCount(), static_cast<int64_t>(whole));
            for (size_t r = 0; r < whole; ++r) {
                ASSERT_FALSE(reader.AtEnd());
                const std::span<const uint8_t> record = reader.ReadRecord();
                EXPECT_EQ(Bytes(reinterpret_cast<const char*>(record.data()), record.size()),
                          valid.substr(r * file.recordSize, file.recordSize));
            }
            // A cut between records, or an empty file, is an ordinary end: no piece is left and no
            // error is due.
            if (length % file.recordSize == 0) {
                EXPECT_TRUE(reader.AtEnd());
                continue;
            }
            // A leftover piece must not count as the end, or a loop that reads until AtEnd would
            // drop it unnoticed.
            ASSERT_FALSE(reader.AtEnd());
            try {
                reader.ReadRecord();
                // Reached only when ReadRecord returned instead of throwing.
                ADD_FAILURE() << "a piece of a record was read as a record";
            } catch (const DosError& error) {
                EXPECT_EQ(error.code(), kReadPastEnd);
                EXPECT_EQ(error.op(), FileOp::Read);
                EXPECT_EQ(error.dosName(), file.name);
            }
        }
    }
}

TEST(ConfigRecordReader, VardoCfgCutAtEveryLengthIsAReadPastTheEndUntilItIsWhole) {
    ConfigRecord record = ConfigRecord::Defaults();
    record.EzycomPath = ConfigRecord::Path("C:\\EZY");
    record.MaxCallers = 17;
    const ConfigRecord::Bytes encoded = record.Encode();
    // One byte more than a record: what follows the record is never read.
    const Bytes valid = Bytes(encoded.begin(), encoded.end()) + "X";
    TempDir dir;
    // The config readers are given the bare name, so the test works from inside the temporary
    // directory.
    InDirectory here(dir.path());
    PosixFileSystem posix;
    for (size_t length = 0; length <= valid.size(); ++length) {
        SCOPED_TRACE("cut at " + std::to_string(length));
        WriteFile(dir / "VARDO.CFG", valid.substr(0, length));
        // True for the last two lengths only: the exact record and the record with its extra byte.
        if (length >= ConfigRecord::kSize) {
            EXPECT_EQ(ReadConfigRecord(posix, "VARDO.CFG"), record);
            EXPECT_EQ(ReadConfigBytes(posix, "VARDO.CFG"), encoded);
            continue;
        }
        // Each reader gets its own try, since a throw from the first would otherwise skip the
        // second.
        for (int reader = 0; reader < 2; ++reader) {
            try {
                if (reader == 0)
                    ReadConfigRecord(posix, "VARDO.CFG");
                else
                    ReadConfigBytes(posix, "VARDO.CFG");
                ADD_FAILURE() << "a short file was read as a record";
            } catch (const DosError& error) {
                EXPECT_EQ(error.code(), kReadPastEnd);
                EXPECT_EQ(error.op(), FileOp::Read);
            }
        }
    }
}

}  // namespace
}  // namespace vd
