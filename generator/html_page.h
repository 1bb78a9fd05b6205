#pragma once

#include <string>

#include "generator/web_data.h"

namespace vd {

// The listed callers as a page a board puts on its web site: one table,
// grouped by day, that turns each call into a compact block on a phone;
// the statistics and the key to the activity letters below it. Light and
// dark, with the configured colours as accents where they read well.
std::string ComposeHtmlPage(const WebData& data);

}  // namespace vd
