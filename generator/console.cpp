/*
 * Turns what a run has to say into text on an output stream and an error stream, converting CP437
 * where needed. InPlace marks the terminal's row as open, and the calls that end or clear the row
 * take the mark back. Both error calls look at that mark first, so they never continue a phase's
 * text.
 */
#include "generator/console.h"

#include <cstdio>
#include <iostream>

#include "platform/cp437.h"

namespace vd {

Console::Console(std::ostream& out, bool isTerminal) : Console(out, std::cerr, isTerminal, false) {}

Console::Console(std::ostream& out, std::ostream& errors, bool isTerminal, bool quiet)
    : out_(out), errors_(errors), terminal_(isTerminal), quiet_(quiet) {}

void Console::ClearScreen() {
    if (terminal_ && !quiet_) out_ << "\x1b[H\x1b[2J" << std::flush;
}

void Console::Line(std::string_view text) {
    if (quiet_) return;
    out_ << Cp437ToUtf8(text) << "\n" << std::flush;
    rowOpen_ = false;
}

void Console::InPlace(std::string_view text) {
    // Reset ahead of the quiet check, so a new phase starting at the percentage last shown still
    // gets it drawn.
    shownPercent_ = -1;
    if (quiet_) return;
    out_ << Cp437ToUtf8(text);
    if (!terminal_) out_ << "\n";
    out_ << std::flush;
    rowOpen_ = terminal_;
}

void Console::ClearRow() {
    if (terminal_ && !quiet_) out_ << "\r\x1b[K" << std::flush;
    rowOpen_ = false;
}

void Console::ReturnToColumnOne() {
    if (terminal_ && !quiet_) out_ << "\r";
}

void Console::Progress(int percent) {
    if (!terminal_ || quiet_ || percent == shownPercent_) return;
    shownPercent_ = percent;
    char text[32];
    // Three places keep the width fixed: 7 gives "(  7%)" and 100 gives "(100%)", each covering
    // the last.
    std::snprintf(text, sizeof text, "\x1b[20G(%3d%%)", percent);
    out_ << text << std::flush;
}

void Console::Reply(std::string_view text) {
    out_ << Cp437ToUtf8(text) << "\n" << std::flush;
    rowOpen_ = false;
}

void Console::Error(std::string_view text) {
    EndOpenRow();
    errors_ << Cp437ToUtf8(text) << "\n" << std::flush;
}

void Console::ErrorText(std::string_view utf8) {
    EndOpenRow();
    errors_ << utf8 << "\n" << std::flush;
}

void Console::EndOpenRow() {
    if (!rowOpen_) return;
    out_ << "\n" << std::flush;
    rowOpen_ = false;
}

}  // namespace vd
