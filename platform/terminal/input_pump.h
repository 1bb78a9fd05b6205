#pragma once

// Terminal input to events: the bytes in the locale's character set become
// UTF-8, which the key decoder turns into keys, mouse reports and Ctrl-C.
// A key's sequence begins with Esc, as does the Esc key: a started
// sequence that gets no further byte within the escape delay is decided as
// it stands, a lone Esc being the Esc key. Time is passed in, so the rule
// is tested without waiting.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/key_decoder.h"
#include "platform/terminal/locale_charset.h"
#include "platform/terminal/terminal.h"

namespace vd::terminal {

// Long enough for a sequence that a slow or remote link splits, short
// enough for a lone Esc to answer without a noticeable wait.
inline constexpr std::chrono::milliseconds kDefaultEscapeDelay{200};

// The escape delay that ESCDELAY asks for, in milliseconds as curses
// programs read it: a whole number from 0 up; anything else, or none, is
// the default.
std::chrono::milliseconds EscapeDelay(const char* escdelay);

class InputPump {
public:
    using Clock = std::chrono::steady_clock;

    InputPump(LocaleCharset& charset, KeyDecoder decoder, std::chrono::milliseconds escapeDelay);

    // Bytes read from the terminal at `now`.
    void Receive(std::string_view bytes, Clock::time_point now);
    // Appends the events the input holds at `now`: every complete one, and
    // a started sequence once the delay has passed since its last byte.
    void Drain(std::vector<InputEvent>& events, Clock::time_point now);
    // How long a reader may wait for more bytes before Drain decides a
    // started sequence; none when no sequence waits.
    std::optional<std::chrono::milliseconds> Patience(Clock::time_point now) const;

    std::chrono::milliseconds Delay() const { return delay_; }

private:
    void Decode(std::vector<InputEvent>& events, bool complete);

    LocaleCharset& charset_;
    KeyDecoder decoder_;
    std::chrono::milliseconds delay_;
    std::string raw_;      // bytes in the locale's set, not yet converted
    std::string pending_;  // UTF-8, not yet decoded
    Clock::time_point lastByte_{};
};

}  // namespace vd::terminal
