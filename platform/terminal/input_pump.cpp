/*
 * Carries input through two buffers: Receive adds bytes to raw_ and has the charset move them on
 * to pending_, and Drain takes events off the front of pending_. What the decoder cannot settle
 * yet stays there for the next call.
 */
#include "platform/terminal/input_pump.h"

#include <algorithm>
#include <cstring>

namespace vd::terminal {

std::chrono::milliseconds EscapeDelay(const char* escdelay) {
    // At most 9 digits are accepted, so the value fits even a 32-bit long.
    if (escdelay == nullptr || *escdelay == '\0' || std::strlen(escdelay) > 9) return kDefaultEscapeDelay;
    long value = 0;
    for (const char* p = escdelay; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return kDefaultEscapeDelay;
        value = value * 10 + (*p - '0');
    }
    return std::chrono::milliseconds(value);
}

InputPump::InputPump(LocaleCharset& charset, KeyDecoder decoder, std::chrono::milliseconds escapeDelay)
    : charset_(charset), decoder_(std::move(decoder)), delay_(escapeDelay) {}

void InputPump::Receive(std::string_view bytes, Clock::time_point now) {
    // An empty read must not renew lastByte_, or a lone Esc would be put off again.
    if (bytes.empty()) return;
    raw_.append(bytes);
    charset_.DecodeInput(raw_, pending_);
    lastByte_ = now;
}

void InputPump::Decode(std::vector<InputEvent>& events, bool complete) {
    size_t used = 0;
    while (used < pending_.size()) {
        const Decoded d = decoder_.Decode(std::string_view(pending_).substr(used), complete);
        // Length 0 means the rest is a started sequence; it stays in pending_.
        if (d.length == 0) break;
        used += d.length;
        if (d.event) events.push_back(*d.event);
    }
    pending_.erase(0, used);
}

void InputPump::Drain(std::vector<InputEvent>& events, Clock::time_point now) {
    Decode(events, false);
    if (!pending_.empty() && now - lastByte_ >= delay_) Decode(events, true);
}

std::optional<std::chrono::milliseconds> InputPump::Patience(Clock::time_point now) const {
    if (pending_.empty()) return std::nullopt;
    // With a delay of 200 ms and 150 ms gone, 50 are left and the answer is 51.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(delay_ - (now - lastByte_));
    // One more millisecond, so that the delay has surely passed when the
    // reader comes back.
    return std::max(std::chrono::milliseconds(0), left + std::chrono::milliseconds(1));
}

}  // namespace vd::terminal
