/*
 * Reads DOS text line by line out of a refillable buffer. Peek refills it and decides where the
 * input ends, Next consumes what Peek saw, and ReadLine builds lines from the two.
 */
#include "common/text_file.h"

#include <algorithm>
#include <utility>

namespace vd {

namespace {
constexpr int kCtrlZ = 26;
constexpr size_t kBufferSize = 4096;
}  // namespace

TextReader::TextReader(FileSystem& fs, const DosPath& path) : file_(HostFile::OpenForReading(fs, path)), buffer_(kBufferSize) {}

// With a limit of 4627 and a head of 100 bytes, left_ starts at 4527.
TextReader::TextReader(HostFile file, std::string_view head, size_t limit)
    : file_(std::move(file)), buffer_(head.begin(), head.end()), end_(head.size()), left_(limit - std::min(limit, head.size())) {
    // A refill asks for at most buffer_.size() bytes; an empty head left at size 0 would read
    // nothing and pass for the end.
    if (buffer_.size() < kBufferSize) buffer_.resize(kBufferSize);
}

int TextReader::Peek() {
    if (ended_) return -1;
    if (begin_ == end_) {
        begin_ = 0;
        end_ = left_ == 0 ? 0 : file_.ReadSome(buffer_.data(), std::min(buffer_.size(), left_));
        left_ -= end_;
        if (end_ == 0) {
            ended_ = true;
            return -1;
        }
    }
    int c = static_cast<unsigned char>(buffer_[begin_]);
    if (c == kCtrlZ) {
        ended_ = true;
        return -1;
    }
    return c;
}

int TextReader::Next() {
    int c = Peek();
    if (c >= 0) ++begin_;
    return c;
}

bool TextReader::AtEnd() { return Peek() < 0; }

std::string TextReader::ReadLine(size_t maxKeep) {
    std::string line;
    for (int c = Next(); c >= 0; c = Next()) {
        if (c == '\r') {
            // Peek may refill here, so a CR LF split across two buffers still ends one line.
            if (Peek() == '\n') Next();
            break;
        }
        if (c == '\n') break;
        if (line.size() < maxKeep) line += static_cast<char>(c);
    }
    return line;
}

}  // namespace vd
