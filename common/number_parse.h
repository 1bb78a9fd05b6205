#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vd {

// The one text-to-number rule shared by the converter and the editor:
// leading blanks (32 only), an optional "+" or "-", then decimal digits or
// "$" and hexadecimal digits, filling the rest of the text, within the
// signed 32-bit range. Anything else is no number at all.
std::optional<int32_t> ParseLongInt(std::string_view text);

// The forgiving forms the callers use: a bad or empty text gives 0.
int32_t StrToLong(std::string_view text);
int16_t StrToInt(std::string_view text);  // low 16 bits of StrToLong, no range check

}  // namespace vd
