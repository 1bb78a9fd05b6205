#include "common/call_log_check.h"

#include <algorithm>
#include <numeric>

#include "platform/host_file.h"

namespace vd {

namespace {

constexpr size_t k102 = CallLogRecord::kLayout102.size;
constexpr size_t k148 = CallLogRecord::kLayout148.size;
// The smallest size both layouts divide: a block of whole records either way.
constexpr size_t kCommonBlock = std::lcm(k102, k148);
static_assert(kCommonBlock == 6784);

}  // namespace

ReadingsValid CheckCallLogRecords(FileSystem& fs, const std::vector<DosPath>& logs) {
    ReadingsValid valid;
    // Blocks of 6,784 bytes hold whole records of either layout, so each
    // block is checked on its own.
    std::vector<uint8_t> buffer(kCommonBlock * 64);
    for (const DosPath& path : logs) {
        try {
            HostFile file = HostFile::OpenForReading(fs, path);
            const int64_t size = file.Size();  // as it is now: a growing log is not chased
            for (int64_t at = 0; at < size && (valid.v102 || valid.v148);) {
                // Zero bytes are valid either way: a hole is never read.
                const int64_t data = file.NextData(at);
                if (data < 0) break;
                at = std::max(at, data / static_cast<int64_t>(kCommonBlock) * static_cast<int64_t>(kCommonBlock));
                const int64_t left = size - at;
                size_t want = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(buffer.size())));
                size_t got = file.ReadAt(buffer.data(), want, at);
                std::span<const uint8_t> block(buffer.data(), got);
                for (size_t r = 0; valid.v102 && r + k102 <= got; r += k102)
                    valid.v102 = CallLogRecord::LengthBytesValid(block.subspan(r, k102));
                for (size_t r = 0; valid.v148 && r + k148 <= got; r += k148)
                    valid.v148 = CallLogRecord::LengthBytesValid(block.subspan(r, k148));
                if (got < want) break;  // the file shrank
                at += static_cast<int64_t>(got);
            }
        } catch (const DosError&) {
            // Reported by the log's own open or read, where it comes in turn.
        }
    }
    return valid;
}

}  // namespace vd
