#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/text_out.h"

namespace vd {

// The generator's console. On a terminal, phases replace each other in
// place on one row and the user-base scan shows its percentage; redirected
// (a cron job, a log), each phase is one plain line and no control codes
// are written. Quiet (--quiet), nothing is shown but what was asked for
// and errors. Texts are CP437 and shown as UTF-8.
//
// Output is best effort: a console that is gone (a closed pipe) fails its
// writes silently and the run goes on. Each call's text is written at once
// (vardo's console is its standard streams, written with write(2)).
class Console {
public:
    // Errors on standard error.
    Console(TextOut out, bool isTerminal);
    Console(TextOut out, TextOut errors, bool isTerminal, bool quiet);

    void ClearScreen();
    void Line(std::string_view text);
    // Several lines, written at once.
    void Lines(std::span<const char* const> texts);
    // A phase message that the next phase replaces.
    void InPlace(std::string_view text);
    // Back to column 1 of the row and clear it.
    void ClearRow();
    // Back to column 1 of the row, leaving its text.
    void ReturnToColumnOne();
    // "(nnn%)" at column 20; written only when it changes.
    void Progress(int percent);

    // A line the user asked for (the help text): shown even when quiet.
    void Reply(std::string_view text);
    // A line of an error, on the error stream, after EndOpenRow.
    void Error(std::string_view text);
    // The same for a line that is UTF-8 already (a host path, words from
    // the command line).
    void ErrorText(std::string_view utf8);
    // Ends a phase row left open on the terminal, so that what follows (an
    // error on the same screen) starts on a row of its own.
    void EndOpenRow();

private:
    TextOut out_;
    TextOut errors_;
    bool terminal_;
    bool quiet_ = false;
    bool rowOpen_ = false;  // text on the terminal's current row without a line end
    int shownPercent_ = -1;
};

}  // namespace vd
