#pragma once

#include <functional>

#include "platform/text_out.h"

namespace vd {

// The exit code of a program stopped by a failure it has no words for (an
// exception other than a failed file operation or a ProgramExit, such as
// running out of memory): "internal software error" by the BSD convention,
// apart from every DOS error number and every code of the programs' own.
inline constexpr int kExitInternalError = 70;

// Runs a program's body and turns a failed file operation into the runtime
// error lines on standard error and the DOS error number as the exit code;
// a ProgramExit becomes its text (on standard output, or standard error for
// an error) and its exit code. Any other exception becomes one line on
// standard error naming it, and kExitInternalError. Standard streams are
// made safe first (KeepStandardStreamsSafe). Everything the body owns (open
// files, a terminal in full-screen mode) is released before anything is
// written. out and errors are standard output and standard error.
int GuardedMain(const std::function<int()>& body, TextOut out, TextOut errors);
// The same on std::cout and std::cerr, for a program that writes through
// them (platform/program_guard_streams.cpp: a program that never names
// them, as vardo, is spared their start-up).
int GuardedMain(const std::function<int()>& body);

}  // namespace vd
