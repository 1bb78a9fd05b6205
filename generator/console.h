#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

namespace vd {

// The generator's console. On a terminal, phases replace each other in
// place on one row and the user-base scan shows its percentage; redirected
// (a cron job, a log), each phase is one plain line and no control codes
// are written. Texts are CP437 and shown as UTF-8.
class Console {
public:
    Console(std::ostream& out, bool isTerminal) : out_(out), terminal_(isTerminal) {}

    void ClearScreen();
    void Line(std::string_view text);
    // A phase message that the next phase replaces.
    void InPlace(std::string_view text);
    // Back to column 1 of the row and clear it.
    void ClearRow();
    // Back to column 1 of the row, leaving its text.
    void ReturnToColumnOne();
    // "(nnn%)" at column 20; written only when it changes.
    void Progress(int percent);

private:
    std::ostream& out_;
    bool terminal_;
    int shownPercent_ = -1;
};

}  // namespace vd
