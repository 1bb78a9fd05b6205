#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace vd {

// Names and tags of the network's files and messages are ASCII, compared
// without regard to letter case, with blanks around them of no account.

inline bool SameLetters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// text without the blanks (and CRs) at its ends.
inline std::string Trimmed(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r";
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return "";
    return std::string(text.substr(first, text.find_last_not_of(kBlanks) - first + 1));
}

}  // namespace vd
