#pragma once

#include <string>

#include "generator/web_data.h"

namespace vd {

// The listed callers and the statistics for programs; the format is
// described in vardo(1) and keeps its "version" while it stays compatible.
std::string ComposeJsonBulletin(const WebData& data);

}  // namespace vd
