#pragma once

#include <string_view>

#include "generator/bulletin_layout.h"
#include "generator/call_filters.h"
#include "generator/log_times.h"

namespace vd {

// What the web page and the JSON are made from: the bulletin's data and
// the listed calls behind its lines (line k is call k), with their days.
struct WebData {
    const BulletinData& bulletin;
    const ListedCalls& calls;
    bool useAliases;
    std::string_view title;  // UTF-8, never blank
    LogTimes times;
};

}  // namespace vd
