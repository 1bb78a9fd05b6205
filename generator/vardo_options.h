#pragma once

#include <vector>

#include "command_line.h"

namespace vd {

// What vardo's long options ask for, beside the switches of its own
// (-A, -Q, -?), which the generator reads from the remaining parameters.
struct VardoOptions {
    bool quiet = false;  // nothing on standard output when all goes well
};

// vardo's --help text apart from the option lines.
const ProgramUsage& VardoUsage();

// vardo's long options, each writing into options. A new option is one
// entry here and, if it needs one, a field of VardoOptions.
std::vector<LongOption> VardoLongOptions(VardoOptions& options);

}  // namespace vd
