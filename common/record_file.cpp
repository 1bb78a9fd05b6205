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

int64_t TornRecordWait::WholeSize(HostFile& file, size_t recordSize) {
    using Clock = std::chrono::steady_clock;
    const auto size = static_cast<int64_t>(recordSize);
    int64_t bytes = file.Size();
    if (bytes % size == 0 || bytes == gaveUpAt_) return bytes;
    const auto start = Clock::now();
    const auto allOver = start + (total_ - std::min<Clock::duration>(spent_, total_));
    auto recordOver = start + perRecord_;
    while (bytes % size != 0) {
        const auto now = Clock::now();
        if (now >= recordOver || now >= allOver) {
            gaveUpAt_ = bytes;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const int64_t again = file.Size();
        // A record completed: the writer is at work, and the next one gets
        // its time too (within the whole).
        if (again / size != bytes / size) recordOver = Clock::now() + perRecord_;
        bytes = again;
    }
    spent_ += Clock::now() - start;
    return bytes;
}

int64_t RecordFile::NextData(int64_t from, int64_t end) {
    if (from >= end) return end;
    const auto size = static_cast<int64_t>(recordSize_);
    const int64_t data = file_.NextData(from * size);
    if (data < 0) return end;
    return std::clamp(data / size, from, end);
}

size_t RecordFile::Read(int64_t first, size_t count, uint8_t* into) {
    return ReadBytes(first * static_cast<int64_t>(recordSize_), count * recordSize_, into);
}

DosError RecordFile::CutShort(int64_t record) const {
    return DosError::WithCode(FileOp::Read, file_.path(), kReadPastEnd,
                              "the file ends inside record " + std::to_string(record + 1) + " (records are " +
                                  std::to_string(recordSize_) + " bytes)");
}

RecordReader::RecordReader(FileSystem& fs, const DosPath& path, size_t recordSize)
    : RecordReader(HostFile::OpenForReading(fs, path), recordSize) {}

RecordReader::RecordReader(HostFile file, size_t recordSize)
    : own_(std::move(file), recordSize),
      file_(&own_),
      recordSize_(recordSize),
      knownSize_(own_.Bytes()),
      recordCount_(knownSize_ / static_cast<int64_t>(recordSize)),
      buffer_(BufferSize(recordSize, recordCount_)),
      window_(buffer_.size()) {}

RecordReader::RecordReader(RecordReader& whole, int64_t firstRecord)
    : own_(HostFile::Adopt(whole.file_->file().fileSystem(), whole.file_->path(), -1), whole.recordSize_),
      file_(whole.file_),
      recordSize_(whole.recordSize_),
      position_(firstRecord * static_cast<int64_t>(recordSize_)),
      knownSize_(whole.knownSize_),
      recordCount_(whole.recordCount_),
      buffer_(BufferSize(recordSize_, recordCount_ - firstRecord)),
      window_(buffer_.size()),
      torn_(whole.torn_) {}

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

int64_t RecordReader::HoleAhead() {
    // Bytes in the buffer were read already: what lies after them counts.
    if (end_ != begin_) return 0;
    const auto size = static_cast<int64_t>(recordSize_);
    const int64_t from = position_ / size;
    const int64_t end = std::min(recordCount_, limit_ / size);
    return file_->NextData(from, end) - from;
}

void RecordReader::Skip(int64_t count) {
    const auto bytes = count * static_cast<int64_t>(recordSize_);
    if (bytes <= static_cast<int64_t>(end_ - begin_)) {
        begin_ += static_cast<size_t>(bytes);
    } else {
        begin_ = end_ = 0;
    }
    position_ += bytes;
}

bool RecordReader::Fill() {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
    ReadOn();
    if (end_ >= recordSize_) return true;
    // No whole record more: the size as it is now, a record its writer is
    // completing waited for.
    Saw(torn_.WholeSize(file_->file(), recordSize_));
    if (knownSize_ <= position_) {
        // The end, or a file cut short below what we have read: what the
        // buffer still holds of it is gone from the file.
        end_ = 0;
        return false;
    }
    ReadOn();
    return end_ >= recordSize_;
}

void RecordReader::ReadOn() {
    // At the reader's own position, so that two readers can share the file;
    // never past the limit.
    const int64_t at = position_ + static_cast<int64_t>(end_ - begin_);
    const size_t room = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(window_ - end_), limit_ - at));
    end_ += file_->ReadBytes(at, room, buffer_.data() + end_);
}

void RecordReader::Refill() {
    if (Fill()) return;
    throw file_->CutShort(position_ / static_cast<int64_t>(recordSize_));
}

}  // namespace vd
