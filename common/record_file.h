#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

#include "common/read_buffer.h"
#include "platform/host_file.h"

namespace vd {

// A file of fixed-size records, read front to back through a large buffer.
// Opened read-only and shared: the BBS may append to it while we read, and
// the end-of-file test then sees the new records.
class RecordReader {
public:
    RecordReader(FileSystem& fs, const DosPath& path, size_t recordSize);
    // A file already open, when its size chooses the record size.
    RecordReader(HostFile file, size_t recordSize);
    // A second reader of whole's file, from its record firstRecord (counted
    // from 0) on, with a buffer of its own: the two may read at the same
    // time from two threads. whole keeps the file open and outlives it.
    RecordReader(RecordReader& whole, int64_t firstRecord);
    RecordReader(const RecordReader&) = delete;
    RecordReader& operator=(const RecordReader&) = delete;

    // Reads no further than record endRecord (counted from 0, not included):
    // there the reader is at its end, whatever the file holds beyond.
    void StopAt(int64_t endRecord) { limit_ = endRecord * static_cast<int64_t>(recordSize_); }
    // Holds no more than records records at a time (at least one): the
    // rest of the buffer is never touched, so two readers of a file take
    // the memory of one.
    void HoldAtMost(size_t records) { window_ = std::min(buffer_.size(), std::max<size_t>(records, 1) * recordSize_); }

    // True when the position is at or beyond the file's size at the moment
    // of the test. A record already in the buffer answers without asking;
    // otherwise the file is read on, and its size asked afresh when it has
    // no whole record more: so growth is noticed, and a file cut short
    // under us (the BBS truncating a log at its day rollover) simply ends
    // there.
    bool AtEnd();
    // The next record; a record cut short by the end of the file fails with
    // kReadPastEnd, once a short wait has shown that no writer is still
    // completing it. The span stays valid until the next call.
    std::span<const uint8_t> ReadRecord() {
        if (end_ - begin_ < recordSize_) Refill();
        std::span<const uint8_t> record(buffer_.data() + begin_, recordSize_);
        begin_ += recordSize_;
        position_ += static_cast<int64_t>(recordSize_);
        return record;
    }
    // Up to maxCount whole records (at least one) in one span, for a caller
    // that walks many: what the buffer holds, refilled first when it holds
    // no whole record. Fails as ReadRecord does; valid until the next read.
    std::span<const uint8_t> ReadRecords(size_t maxCount);
    // Whole records in the file, by its size as last seen.
    int64_t RecordCount() const { return recordCount_; }
    size_t RecordSize() const { return recordSize_; }
    void Close() { own_.Close(); }

    // How long a record cut short may take to complete (250 ms).
    void SetTornRecordWait(std::chrono::milliseconds wait) { tornRecordWait_ = wait; }

private:
    // Reads until a whole record is in the buffer; false when the file
    // ends first, at the position or inside a record that stayed short.
    bool Fill();
    void ReadOn();  // more of the file after what the buffer holds, as it comes
    void Refill();  // at least one whole record in the buffer, or kReadPastEnd

    HostFile own_;           // closed with the reader; not open in a second reader
    HostFile* file_;         // own_, or the whole file's
    size_t recordSize_;
    int64_t position_ = 0;   // bytes handed out as records, from the file's start
    int64_t limit_ = INT64_MAX;  // no byte at or beyond it is read
    int64_t knownSize_ = 0;
    int64_t recordCount_ = 0;  // knownSize_ / recordSize_
    ReadBuffer buffer_;
    size_t window_;          // bytes of the buffer in use
    size_t begin_ = 0;       // unread bytes are buffer_[begin_, end_)
    size_t end_ = 0;
    std::chrono::milliseconds tornRecordWait_{250};
    int64_t gaveUpAt_ = -1;  // the position whose short record was waited for in vain
};

}  // namespace vd
