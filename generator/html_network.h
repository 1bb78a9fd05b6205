#pragma once

// The page's section "Across the network" (with [interbbs] read = yes):
// the network's callers as a table, newest first, each time in a <time>
// where its instant is known; on a phone each call is a compact block, as
// the calls above are.

#include <string>
#include <string_view>

#include "generator/network_callers.h"

namespace vd {

// The section, after the page's own tables.
std::string NetworkSection(const NetworkReading& network);

// Its rules, for the page's style sheet.
std::string_view NetworkStyle();

}  // namespace vd
