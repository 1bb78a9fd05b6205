#pragma once

#include <string>

#include "generator/network_callers.h"

namespace vd {

// The JSON's "network" member (with [interbbs] read = yes), as vardo(1)
// describes it: the network's callers, or null when its base could not be
// read. Without the line end after it.
std::string JsonNetworkMember(const NetworkReading& network);

}  // namespace vd
