#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vd {

// The PC character set (code page 437). Bytes 1-31 and 127 are shown as
// the PC's glyphs (smileys, arrows, ...), as on its text screen.
char32_t Cp437ToUnicode(uint8_t byte);
std::optional<uint8_t> UnicodeToCp437(char32_t codePoint);

std::string Cp437ToUtf8(std::string_view bytes);
// Characters without a CP437 form become the replacement byte.
std::string Utf8ToCp437(std::string_view utf8, char replacement = '?');

// Appends one code point as UTF-8.
void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace vd
