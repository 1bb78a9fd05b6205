#pragma once

#include <string>
#include <string_view>

#include "generator/bulletin_layout.h"
#include "generator/call_filters.h"

namespace vd {

// The listed callers and the statistics for programs; the format is
// described in vardo(1) and keeps its "version" while it stays compatible.
std::string ComposeJsonBulletin(const BulletinData& data, const ListedCalls& calls, bool useAliases,
                                std::string_view title);

}  // namespace vd
