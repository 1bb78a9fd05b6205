#pragma once

#include <string>

namespace vd {

// Ends the program from deep inside (a form definition error, Ctrl-Break)
// without skipping the clean-up of what the program owns: thrown, unwound
// past the terminal's restore, and turned into the exit code by
// GuardedMain, which then writes the text (if any) to standard output, or
// to standard error when it reports an error.
// The exit code of Ctrl-C or Ctrl-Break in a program that reads keys.
inline constexpr int kExitBreak = 255;

struct ProgramExit {
    int code = 0;
    std::string text;  // UTF-8, written as is after the terminal is restored
    bool toStandardError = false;  // an error, rather than a normal end such as Ctrl-Break
};

}  // namespace vd
