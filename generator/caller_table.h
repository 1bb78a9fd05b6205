#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace vd {

// The caller lines in reading order (yesterday's log, then today's), at most
// 200 of them. When the logs hold more, the oldest lines give way, so the
// table always ends with the newest call.
class CallerTable {
public:
    static constexpr size_t kCapacity = 200;

    void Add(std::string line);
    size_t Count() const { return count_; }
    // Line k, 1 = the oldest kept, Count() = the newest.
    const std::string& Line(size_t k) const { return slots_[(first_ + k - 1) % kCapacity]; }

private:
    std::array<std::string, kCapacity> slots_;
    size_t first_ = 0;
    size_t count_ = 0;
};

}  // namespace vd
