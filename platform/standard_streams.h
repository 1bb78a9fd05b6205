#pragma once

namespace vd {

// Makes the console safe to lose. A reader that went away (`vardo | head -1`)
// must not kill a run half-way: SIGPIPE is ignored, so a write to the gone
// console merely fails and the run goes on with its files. A standard stream
// that was closed before the start (`vardo >&-`) is opened on /dev/null, so
// that no file the program opens later gets its number and receives console
// text. Called first thing in every program.
void KeepStandardStreamsSafe();

}  // namespace vd
