#include "common/record_file.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <utility>

namespace vd {

namespace {

constexpr int64_t kBufferRecords = 512;

// A buffer of up to kBufferRecords records, no larger than a file of
// records needs (a file that grows is read in more rounds).
size_t BufferSize(size_t recordSize, int64_t records) {
    return recordSize * static_cast<size_t>(std::clamp<int64_t>(records, 1, kBufferRecords));
}

}  // namespace

RecordReader::RecordReader(FileSystem& fs, const DosPath& path, size_t recordSize)
    : RecordReader(HostFile::OpenForReading(fs, path), recordSize) {}

RecordReader::RecordReader(HostFile file, size_t recordSize)
    : own_(std::move(file)),
      file_(&own_),
      recordSize_(recordSize),
      knownSize_(own_.Size()),
      recordCount_(knownSize_ / static_cast<int64_t>(recordSize)),
      buffer_(BufferSize(recordSize, recordCount_)),
      window_(buffer_.size()) {}

RecordReader::RecordReader(RecordReader& whole, int64_t firstRecord)
    : own_(HostFile::Adopt(whole.file_->fileSystem(), whole.file_->path(), -1)),
      file_(whole.file_),
      recordSize_(whole.recordSize_),
      position_(firstRecord * static_cast<int64_t>(recordSize_)),
      knownSize_(whole.knownSize_),
      recordCount_(whole.recordCount_),
      buffer_(BufferSize(recordSize_, recordCount_ - firstRecord)),
      window_(buffer_.size()),
      tornRecordWait_(whole.tornRecordWait_) {}

bool RecordReader::AtEnd() {
    if (end_ - begin_ >= recordSize_) return false;
    if (position_ >= limit_) return true;
    if (Fill()) return false;
    return position_ >= knownSize_;
}

std::span<const uint8_t> RecordReader::ReadRecords(size_t maxCount) {
    if (end_ - begin_ < recordSize_) Refill();
    const size_t bytes = std::min(std::max<size_t>(maxCount, 1), (end_ - begin_) / recordSize_) * recordSize_;
    std::span<const uint8_t> records(buffer_.data() + begin_, bytes);
    begin_ += bytes;
    position_ += static_cast<int64_t>(bytes);
    return records;
}

bool RecordReader::Fill() {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
    ReadOn();
    if (end_ >= recordSize_) return true;
    // Part of a record is there: the BBS may be appending it this moment
    // (a write is not atomic for a reader), so give it a little time to
    // complete before calling the file torn. Waited once per record.
    const auto deadline =
        std::chrono::steady_clock::now() + (gaveUpAt_ == position_ ? std::chrono::milliseconds(0) : tornRecordWait_);
    for (;;) {
        knownSize_ = file_->Size();
        recordCount_ = knownSize_ / static_cast<int64_t>(recordSize_);
        if (knownSize_ <= position_) {
            // The end, or a file cut short below what we have read: what
            // the buffer still holds of it is gone from the file.
            end_ = 0;
            return false;
        }
        if (end_ >= recordSize_) return true;
        if (std::chrono::steady_clock::now() >= deadline) {
            gaveUpAt_ = position_;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ReadOn();
    }
}

void RecordReader::ReadOn() {
    // At the reader's own position, so that two readers can share the file;
    // never past the limit.
    const int64_t at = position_ + static_cast<int64_t>(end_ - begin_);
    const size_t room = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(window_ - end_), limit_ - at));
    end_ += file_->ReadAt(buffer_.data() + end_, room, at);
}

void RecordReader::Refill() {
    if (Fill()) return;
    throw DosError(kReadPastEnd, FileOp::Read, file_->path().dosName, file_->path().host.string(),
                   "the file ends inside record " + std::to_string(position_ / static_cast<int64_t>(recordSize_) + 1) +
                       " (records are " + std::to_string(recordSize_) + " bytes)");
}

}  // namespace vd
