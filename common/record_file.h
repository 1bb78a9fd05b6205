#pragma once

// Files of fixed-size records as the programs read them, the user base, the
// call logs and the release check alike: one reader (RecordFile) with one
// rule for a record caught half-written at the end (TornRecordWait) and one
// way past the stretches a file system keeps as holes (NextData).

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

#include "common/read_buffer.h"
#include "platform/host_file.h"

namespace vd {

// The writer of a record file (the BBS appending a call, say) may be caught
// in the middle of a record: a write is not atomic for a reader. So a size
// that ends inside a record is looked at again until a record ends it,
// each record given perRecord to complete (a writer appending one record
// after another earns each the same time), and no more than total in all
// for the file: a file that always ends in half a record holds no run for
// ever. What the size is then, the reader takes as it is.
class TornRecordWait {
public:
    static constexpr std::chrono::milliseconds kPerRecord{250};
    static constexpr std::chrono::milliseconds kTotal{1000};

    explicit TornRecordWait(std::chrono::milliseconds perRecord = kPerRecord, std::chrono::milliseconds total = kTotal)
        : perRecord_(perRecord), total_(total) {}

    // The size of file, waited for while it ends inside a record of
    // recordSize, as above. A size already waited for in vain is not waited
    // for again.
    int64_t WholeSize(HostFile& file, size_t recordSize);

    void SetPerRecord(std::chrono::milliseconds perRecord) { perRecord_ = perRecord; }

private:
    std::chrono::milliseconds perRecord_;
    std::chrono::milliseconds total_;
    std::chrono::steady_clock::duration spent_{};
    int64_t gaveUpAt_ = -1;
};

// An open file of records of one size, read where the caller asks: the
// records are counted from 0, and a read gives what the file holds there
// now. Several readers may share it, from several threads.
class RecordFile {
public:
    RecordFile(HostFile file, size_t recordSize) : file_(std::move(file)), recordSize_(recordSize) {}

    size_t recordSize() const { return recordSize_; }
    const DosPath& path() const { return file_.path(); }
    HostFile& file() { return file_; }
    const HostFile& file() const { return file_; }

    // The size now, in bytes.
    int64_t Bytes() { return file_.Size(); }

    // The first record from from on (before end) that holds data: the
    // records before it lie wholly in a hole (never written, read as zero
    // bytes), and need not be read. end when only a hole is left up to it.
    int64_t NextData(int64_t from, int64_t end);

    // Records [first, first + count) into into (count records long): the
    // bytes read, fewer where the file ends now.
    size_t Read(int64_t first, size_t count, uint8_t* into);
    // The same for size bytes from the byte offset at.
    size_t ReadBytes(int64_t at, size_t size, uint8_t* into) { return file_.ReadAt(into, size, at); }

    // What a reader reports for a record that the end of the file cuts
    // short: a read past the end, naming the record.
    DosError CutShort(int64_t record) const;

    void Close() { file_.Close(); }

private:
    HostFile file_;
    size_t recordSize_;
};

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
    // kReadPastEnd, once the TornRecordWait has shown that no writer is
    // still completing it. The span stays valid until the next call.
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
    // How many of the next records, up to the end as last seen, lie wholly
    // in a hole of the file: records of zero bytes that need not be read.
    int64_t HoleAhead();
    // Goes past the next count records without reading them.
    void Skip(int64_t count);
    // Records from the position to the end, by the size as last seen (and
    // the StopAt limit).
    int64_t Ahead() const {
        const auto size = static_cast<int64_t>(recordSize_);
        return std::max<int64_t>(0, std::min(recordCount_, limit_ / size) - position_ / size);
    }
    // Whole records in the file, by its size as last seen.
    int64_t RecordCount() const { return recordCount_; }
    size_t RecordSize() const { return recordSize_; }
    void Close() { own_.Close(); }

    // How long a record cut short may take to complete (250 ms; 0: not
    // waited for).
    void SetTornRecordWait(std::chrono::milliseconds wait) { torn_.SetPerRecord(wait); }

private:
    // Reads until a whole record is in the buffer; false when the file
    // ends first, at the position or inside a record that stayed short.
    bool Fill();
    void ReadOn();  // more of the file after what the buffer holds, as it comes
    void Refill();  // at least one whole record in the buffer, or kReadPastEnd
    void Saw(int64_t bytes) {
        knownSize_ = bytes;
        recordCount_ = bytes / static_cast<int64_t>(recordSize_);
    }

    RecordFile own_;         // closed with the reader; not open in a second reader
    RecordFile* file_;       // own_, or the whole file's
    size_t recordSize_;
    int64_t position_ = 0;   // bytes handed out as records, from the file's start
    int64_t limit_ = INT64_MAX;  // no byte at or beyond it is read
    int64_t knownSize_ = 0;
    int64_t recordCount_ = 0;  // knownSize_ / recordSize_
    ReadBuffer buffer_;
    size_t window_;          // bytes of the buffer in use
    size_t begin_ = 0;       // unread bytes are buffer_[begin_, end_)
    size_t end_ = 0;
    TornRecordWait torn_;
};

}  // namespace vd
