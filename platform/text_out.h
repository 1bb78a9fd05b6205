#pragma once

// Where a program's messages and console text go.

#include <concepts>
#include <ostream>
#include <string>
#include <string_view>

namespace vd {

// A standard stream's descriptor, written with write(2) at once (no
// iostream, no locale: vardo's start-up needs neither), or a std::ostream
// (the programs that write through std::cout, a test's string), written
// through it and flushed by flush(). Copies write to the same place. A
// write that fails is dropped: a console that went away (a closed pipe)
// never stops a run.
class TextOut {
public:
    explicit TextOut(int fd) : fd_(fd) {}
    // Implicit, so that a std::ostream goes wherever a TextOut does. (Only
    // a program that passes one links the stream's code in.)
    TextOut(std::ostream& stream)  // NOLINT(google-explicit-constructor)
        : stream_(&stream), toStream_(&ToStream), flushStream_(&FlushStream) {}

    TextOut& operator<<(std::string_view text);
    TextOut& operator<<(const std::string& text) { return *this << std::string_view(text); }
    TextOut& operator<<(const char* text) { return *this << std::string_view(text); }
    TextOut& operator<<(char c) { return *this << std::string_view(&c, 1); }
    template <std::integral Number>
        requires(!std::same_as<Number, char> && !std::same_as<Number, bool>)
    TextOut& operator<<(Number number) {
        return *this << std::to_string(number);
    }
    // std::flush, and std::endl (a line end, then flush).
    TextOut& operator<<(std::ostream& (*manipulator)(std::ostream&)) {
        if (stream_ != nullptr) manipulator(*stream_);
        else if (manipulator == static_cast<std::ostream& (*)(std::ostream&)>(std::endl)) *this << '\n';
        return *this;
    }

    // What a stream holds goes out; a descriptor holds nothing back.
    void flush() {
        if (stream_ != nullptr) flushStream_(*stream_);
    }

private:
    static void ToStream(std::ostream& stream, std::string_view text) {
        stream.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    static void FlushStream(std::ostream& stream) { stream.flush(); }

    int fd_ = -1;
    std::ostream* stream_ = nullptr;
    void (*toStream_)(std::ostream&, std::string_view) = nullptr;
    void (*flushStream_)(std::ostream&) = nullptr;
};

// Standard output and standard error, written with write(2).
inline TextOut StandardOutput() { return TextOut(1); }
inline TextOut StandardError() { return TextOut(2); }

}  // namespace vd
