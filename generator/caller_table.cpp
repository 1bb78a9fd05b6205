/*
 * A ring: once full, the new line overwrites the oldest, and first_ moves to the next oldest.
 */
#include "generator/caller_table.h"

namespace vd {

void CallerTable::Add(std::string line) {
    if (count_ < kCapacity) {
        slots_[(first_ + count_) % kCapacity] = std::move(line);
        ++count_;
    } else {
        slots_[first_] = std::move(line);
        first_ = (first_ + 1) % kCapacity;
    }
}

}  // namespace vd
