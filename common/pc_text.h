#pragma once

// A UTF-8 text in the PC character set (CP437) as near as it goes: every
// character the set has stays, every other becomes what glibc's
// transliteration makes of it ("–" → "-", "€" → "EUR", "ł" → "l", "Д" →
// "D"), and what has no such form becomes "?". The bulletins show a
// board's name this way; the changes are kept, so that none is made
// silently.

#include <string>
#include <string_view>
#include <vector>

namespace vd {

struct PcReplacement {
    std::string original;  // the character, UTF-8, or a byte that is not UTF-8
    char32_t codePoint;
    bool utf8;          // false: original is a byte that is not UTF-8 (shown as "?")
    std::string shown;  // CP437; empty where it is left out (a zero-width space)
};

struct PcText {
    std::string cp437;
    std::vector<PcReplacement> replaced;  // each character once, in the order of the text
};

// most: the CP437 text ends there (within a character's replacement, if
// that is where), and only what it shows is among the replaced.
PcText NearestPcText(std::string_view utf8, size_t most = std::string::npos);

// ""€" (U+20AC)", or "the byte \xe9": a character as a message names it.
std::string CharacterName(const PcReplacement& replacement);

}  // namespace vd
