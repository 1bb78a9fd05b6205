#pragma once

#include <utility>
#include <variant>

#include "platform/dos_error.h"

namespace vd {

// What an operation that may fail gives back: its value, or the DosError
// that says why there is none, for a caller that decides for itself
// whether the failure stops the program (Take) or is an answer (a file
// that is not there).
template <typename T>
class Result {
public:
    Result(T value) : state_(std::move(value)) {}
    Result(DosError error) : state_(std::move(error)) {}

    explicit operator bool() const { return std::holds_alternative<T>(state_); }
    T& operator*() { return std::get<T>(state_); }
    T* operator->() { return &std::get<T>(state_); }
    const DosError& error() const { return std::get<DosError>(state_); }

    // The value; the failure is thrown.
    T Take() && {
        if (!*this) throw error();
        return std::move(std::get<T>(state_));
    }

private:
    std::variant<T, DosError> state_;
};

}  // namespace vd
