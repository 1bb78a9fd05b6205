#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>

namespace vd::form {

// The heap the engine takes its tables and fields from. By default only
// the host's allocator limits it; a limit in bytes lets a test (or a small
// machine) run it out. Memory taken is never given back to the budget: the
// engine allocates once and keeps its records until the program ends.
class FormHeap {
public:
    static constexpr size_t kUnlimited = std::numeric_limits<size_t>::max();

    FormHeap() = default;
    explicit FormHeap(size_t limit) : left_(limit) {}

    // The largest block that can still be had, in bytes.
    size_t LargestFreeBlock() const { return left_; }

    // A new T with its initial values, or nullptr when the budget or the
    // host's allocator cannot give sizeof(T) bytes.
    template <class T>
    std::unique_ptr<T> Allocate() {
        if (left_ < sizeof(T)) return nullptr;
        std::unique_ptr<T> block(new (std::nothrow) T());
        if (!block) {
            left_ = 0;  // the host has nothing left to give
            return nullptr;
        }
        if (left_ != kUnlimited) left_ -= sizeof(T);
        return block;
    }

private:
    size_t left_ = kUnlimited;
};

}  // namespace vd::form
