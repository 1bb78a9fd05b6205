#include "common/call_log_check.h"

#include <algorithm>
#include <numeric>

#include "common/record_file.h"
#include "platform/host_file.h"

namespace vd {

namespace {

constexpr size_t k102 = CallLogRecord::kLayout102.size;
constexpr size_t k148 = CallLogRecord::kLayout148.size;
// The smallest size both layouts divide: a block of whole records either way.
constexpr size_t kCommonBlock = std::lcm(k102, k148);
static_assert(kCommonBlock == 6784);
constexpr size_t kBlocksAtATime = 64;

}  // namespace

ReadingsValid CheckCallLogRecords(FileSystem& fs, const std::vector<DosPath>& logs) {
    ReadingsValid valid;
    // Blocks of 6,784 bytes hold whole records of either layout, so the
    // log is read as records of that size, each block checked on its own.
    std::vector<uint8_t> buffer(kCommonBlock * kBlocksAtATime);
    for (const DosPath& path : logs) {
        try {
            RecordFile file(HostFile::OpenForReading(fs, path), kCommonBlock);
            // As it is now: a growing log is not chased. The last block may
            // be a part of one.
            const int64_t bytes = file.Bytes();
            const int64_t blocks = (bytes + static_cast<int64_t>(kCommonBlock) - 1) / static_cast<int64_t>(kCommonBlock);
            for (int64_t at = 0; at < blocks && (valid.v102 || valid.v148);) {
                // Zero bytes are valid either way: a hole is never read.
                at = file.NextData(at, blocks);
                if (at == blocks) break;
                const auto count = static_cast<size_t>(std::min<int64_t>(blocks - at, kBlocksAtATime));
                const size_t want = static_cast<size_t>(
                    std::min<int64_t>(bytes - at * static_cast<int64_t>(kCommonBlock), static_cast<int64_t>(count * kCommonBlock)));
                const size_t got = file.Read(at, count, buffer.data());
                std::span<const uint8_t> block(buffer.data(), std::min(got, want));
                for (size_t r = 0; valid.v102 && r + k102 <= block.size(); r += k102)
                    valid.v102 = CallLogRecord::LengthBytesValid(block.subspan(r, k102));
                for (size_t r = 0; valid.v148 && r + k148 <= block.size(); r += k148)
                    valid.v148 = CallLogRecord::LengthBytesValid(block.subspan(r, k148));
                if (got < want) break;  // the file shrank
                at += static_cast<int64_t>(count);
            }
        } catch (const DosError&) {
            // Reported by the log's own open or read, where it comes in turn.
        }
    }
    return valid;
}

}  // namespace vd
