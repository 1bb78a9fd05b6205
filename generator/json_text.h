#pragma once

#include <string>
#include <string_view>

namespace vd {

// A JSON string of UTF-8 text: quotes and backslashes escaped, control
// bytes as \u00XX.
std::string JsonString(std::string_view utf8);

}  // namespace vd
