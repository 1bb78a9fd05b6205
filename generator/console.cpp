/*
 * Sends the run's messages to out_ and its errors to errors_. The two meet in rowOpen_: InPlace
 * sets it on a terminal, and whatever ends or clears the row resets it, so that an error knows
 * whether to break the line first. Quiet stops the display methods early; Reply and the error
 * methods do not test it.
 */
#include "generator/console.h"

#include <cstdio>

#include "platform/cp437.h"

namespace vd {

Console::Console(TextOut out, bool isTerminal) : Console(out, StandardError(), isTerminal, false) {}

Console::Console(TextOut out, TextOut errors, bool isTerminal, bool quiet)
    : out_(out), errors_(errors), terminal_(isTerminal), quiet_(quiet) {}

void Console::ClearScreen() {
    if (!terminal_ || quiet_) return;
    out_ << "\x1b[H\x1b[2J";
    out_.flush();
}

void Console::Line(std::string_view text) {
    if (quiet_) return;
    out_ << Cp437ToUtf8(text) + "\n";
    out_.flush();
    rowOpen_ = false;
}

void Console::Lines(std::span<const char* const> texts) {
    if (quiet_) return;
    std::string text;
    for (const char* line : texts) text += Cp437ToUtf8(line) + "\n";
    out_ << text;
    out_.flush();
    rowOpen_ = false;
}

void Console::InPlace(std::string_view text) {
    // Forgotten so that a new phase starting at the same percentage still shows it.
    shownPercent_ = -1;
    if (quiet_) return;
    out_ << (terminal_ ? Cp437ToUtf8(text) : Cp437ToUtf8(text) + "\n");
    out_.flush();
    rowOpen_ = terminal_;
}

void Console::ClearRow() {
    if (terminal_ && !quiet_) {
        out_ << "\r\x1b[K";
        out_.flush();
    }
    rowOpen_ = false;
}

void Console::ReturnToColumnOne() {
    if (terminal_ && !quiet_) out_ << "\r";
}

void Console::Progress(int percent) {
    if (!terminal_ || quiet_ || percent == shownPercent_) return;
    shownPercent_ = percent;
    char text[32];
    // 5 gives "(  5%)": padding keeps the width equal up to 100, so each number covers the last.
    std::snprintf(text, sizeof text, "\x1b[20G(%3d%%)", percent);
    out_ << text;
    out_.flush();
}

void Console::Reply(std::string_view text) {
    out_ << Cp437ToUtf8(text) + "\n";
    out_.flush();
    rowOpen_ = false;
}

void Console::Error(std::string_view text) { ErrorText(Cp437ToUtf8(text)); }

void Console::ErrorText(std::string_view utf8) {
    // Flushed before errors_ is written, so the line end reaches a shared screen first.
    EndOpenRow();
    errors_ << std::string(utf8) + "\n";
    errors_.flush();
}

void Console::EndOpenRow() {
    if (!rowOpen_) return;
    out_ << "\n";
    out_.flush();
    rowOpen_ = false;
}

}  // namespace vd
