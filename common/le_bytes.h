/*
 * Reads and writes 16-bit and 32-bit integers at a byte offset, low byte first, whatever the
 * machine's own byte order or alignment. Nothing checks the offset: two or four bytes must exist
 * from it on.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vd {

// Little-endian fields of the BBS's records.
inline uint16_t GetU16(std::span<const uint8_t> b, size_t at) {
    // Bytes 0x34, 0x12 give 0x1234.
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

inline int32_t GetI32(std::span<const uint8_t> b, size_t at) {
    // Widened to unsigned before shifting, so a top byte of 0x80 or more never shifts into an
    // int's sign bit.
    uint32_t v = static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
                 (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
    return static_cast<int32_t>(v);
}

inline uint32_t GetU32(std::span<const uint8_t> b, size_t at) { return static_cast<uint32_t>(GetI32(b, at)); }

inline void PutU16(std::span<uint8_t> b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

inline void PutI32(std::span<uint8_t> b, size_t at, int32_t value) {
    auto v = static_cast<uint32_t>(value);
    for (size_t i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

inline void PutU32(std::span<uint8_t> b, size_t at, uint32_t v) { PutI32(b, at, static_cast<int32_t>(v)); }

}  // namespace vd
