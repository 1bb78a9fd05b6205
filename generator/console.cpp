#include "console.h"

#include <cstdio>
#include <ostream>

#include "cp437.h"

namespace vd {

void Console::ClearScreen() {
    if (terminal_) out_ << "\x1b[H\x1b[2J" << std::flush;
}

void Console::Line(std::string_view text) { out_ << Cp437ToUtf8(text) << "\n" << std::flush; }

void Console::InPlace(std::string_view text) {
    out_ << Cp437ToUtf8(text);
    if (!terminal_) out_ << "\n";
    out_ << std::flush;
    shownPercent_ = -1;
}

void Console::ClearRow() {
    if (terminal_) out_ << "\r\x1b[K" << std::flush;
}

void Console::ReturnToColumnOne() {
    if (terminal_) out_ << "\r";
}

void Console::Progress(int percent) {
    if (!terminal_ || percent == shownPercent_) return;
    shownPercent_ = percent;
    char text[32];
    std::snprintf(text, sizeof text, "\x1b[20G(%3d%%)", percent);
    out_ << text << std::flush;
}

}  // namespace vd
