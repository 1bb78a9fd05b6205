#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vd {

// A length byte followed by Capacity character positions, as the DOS-era
// files store text. In memory it is a std::string cut to the capacity; on
// disk it takes Capacity + 1 bytes.
template <size_t Capacity>
struct ShortString {
    static_assert(Capacity >= 1 && Capacity <= 255);
    static constexpr size_t kCapacity = Capacity;
    static constexpr size_t kDiskSize = Capacity + 1;

    std::string text;

    ShortString() = default;
    ShortString(std::string_view s) : text(s.substr(0, std::min(s.size(), Capacity))) {}

    // A length byte above the capacity (a damaged file) reads as the capacity,
    // so a reader never looks past the field.
    static ShortString Decode(std::span<const uint8_t> field) {
        size_t length = std::min<size_t>(field[0], Capacity);
        return ShortString(std::string_view(reinterpret_cast<const char*>(field.data()) + 1, length));
    }

    // Writes the length byte and the text; positions after the text keep
    // whatever the buffer held (zeros for a new record).
    void Encode(std::span<uint8_t> field) const {
        field[0] = static_cast<uint8_t>(text.size());
        std::copy(text.begin(), text.end(), field.begin() + 1);
    }

    friend bool operator==(const ShortString&, const ShortString&) = default;
};

// n copies of one character (0 gives the empty text).
inline std::string RepeatChar(char c, size_t n) { return std::string(n, c); }

}  // namespace vd
