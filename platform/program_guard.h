#pragma once

#include <functional>

namespace vd {

// Runs a program's body and turns a failed file operation into the runtime
// error lines on standard error and the DOS error number as the exit code;
// a ProgramExit becomes its text (on standard output, or standard error for
// an error) and its exit code. Standard streams are made safe first
// (KeepStandardStreamsSafe).
// Everything the body owns (open files, a terminal in full-screen mode) is
// released before the lines are written.
int GuardedMain(const std::function<int()>& body);

}  // namespace vd
