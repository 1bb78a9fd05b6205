// GuardedMain for the programs that write through std::cout and
// std::cerr, in a file of its own: only a program that calls it links the
// standard streams' start-up in.
#include <iostream>

#include "platform/program_guard.h"

namespace vd {

int GuardedMain(const std::function<int()>& body) { return GuardedMain(body, std::cout, std::cerr); }

}  // namespace vd
