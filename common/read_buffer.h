#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace vd {

// Bytes for reads to fill, not cleared first: only the pages that reads
// fill are ever touched, however large the buffer.
class ReadBuffer {
public:
    explicit ReadBuffer(size_t size) : bytes_(std::make_unique_for_overwrite<uint8_t[]>(size)), size_(size) {}

    uint8_t* data() { return bytes_.get(); }
    const uint8_t* data() const { return bytes_.get(); }
    size_t size() const { return size_; }
    std::span<const uint8_t> bytes() const { return {bytes_.get(), size_}; }

private:
    std::unique_ptr<uint8_t[]> bytes_;
    size_t size_;
};

}  // namespace vd
