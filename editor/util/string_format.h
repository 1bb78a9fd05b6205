#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vd {

// Text results of the editor helpers are short strings of capacity 255:
// std::string values never longer than this. A longer argument is first cut
// to its first 255 characters, as if it had been stored in such a string.
inline constexpr size_t kShortTextCapacity = 255;

// The first 255 characters of text.
std::string ShortText(std::string_view text);

// S centred in exactly Width characters of Fill. The smaller margin goes to
// the left; a text longer than Width keeps its middle part, the extra
// character of an odd difference being cut on the right.
std::string CenterStr(std::string_view s, uint8_t width, char fill);

// S right-aligned in exactly Width characters of Fill; a text longer than
// Width keeps its first Width characters.
std::string RightJustifyStr(std::string_view s, uint8_t width, char fill);

// Mode (either case): 'L' strips Ch from the start, 'R' from the end, 'B'
// both, 'A' removes it everywhere; any other mode leaves S as it is.
std::string StripChar(char mode, char ch, std::string_view s);

// 1-based position of the last Ch in S, 0 when there is none.
uint8_t LastPos(char ch, std::string_view s);

}  // namespace vd
