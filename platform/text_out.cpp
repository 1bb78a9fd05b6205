/*
 * Hands text to the stream, or repeats write(2) until the descriptor has taken everything or
 * fails.
 */
#include "platform/text_out.h"

#include <unistd.h>

#include <cerrno>

namespace vd {

TextOut& TextOut::operator<<(std::string_view text) {
    if (stream_ != nullptr) {
        toStream_(*stream_, text);
        return *this;
    }
    while (!text.empty()) {
        const ssize_t n = ::write(fd_, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // A write may be partial: 4 of 10 bytes taken leaves 6.
        text.remove_prefix(static_cast<size_t>(n));
    }
    return *this;
}

}  // namespace vd
