#include "platform/text_out.h"

#include <unistd.h>

#include <cerrno>
#include <ostream>

namespace vd {

TextOut& TextOut::operator<<(std::string_view text) {
    if (stream_ != nullptr) {
        stream_->write(text.data(), static_cast<std::streamsize>(text.size()));
        return *this;
    }
    while (!text.empty()) {
        const ssize_t n = ::write(fd_, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.remove_prefix(static_cast<size_t>(n));
    }
    return *this;
}

TextOut& TextOut::operator<<(std::ostream& (*manipulator)(std::ostream&)) {
    if (stream_ != nullptr) {
        manipulator(*stream_);
        return *this;
    }
    using Manipulator = std::ostream& (*)(std::ostream&);
    if (manipulator == static_cast<Manipulator>(std::endl)) *this << '\n';
    return *this;
}

void TextOut::flush() {
    if (stream_ != nullptr) stream_->flush();
}

}  // namespace vd
