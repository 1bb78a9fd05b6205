#pragma once

// How a run words what went wrong with the network's JAM base, after its
// bulletins are written: what could not be done, the file and why, and
// what that leaves; with the exit code of the run.
//
//   InterBBS: cannot post a call to /srv/bbs/msgs/fsx_dat.jhr: No space left on device
//   The message base is as it was; a later run posts the call.

#include <string>
#include <string_view>

#include "platform/dos_error.h"

namespace vd {

struct NetworkFailure {
    std::string message;  // lines, UTF-8, without the last line end
    int exitCode = 0;
};

// A failed file operation: the DOS error number is the exit code.
NetworkFailure NetworkFileFailure(std::string_view doing, const DosError& error, std::string_view left);

// What the base's own refusal says (busy, damaged), with its exit code.
NetworkFailure NetworkBaseFailure(std::string_view text, int exitCode, std::string_view left);

}  // namespace vd
