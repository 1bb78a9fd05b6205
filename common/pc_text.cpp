/*
 * Walks a UTF-8 text one character at a time and builds its CP437 form up to a length limit. A
 * character goes first to the direct CP437 table, then to iconv's transliteration under two fixed
 * locales, and ends as a question mark if both fail. Whatever the direct table did not supply is
 * also noted once in the list of replacements, which CharacterName can word for a message.
 */
#include "common/pc_text.h"

#include <iconv.h>
#include <locale.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/cp437.h"

namespace vd {

namespace {

constexpr char32_t kNotUtf8 = 0xFFFD;

struct Character {
    char32_t c;
    size_t length;
    bool utf8;  // false: a byte that starts no valid sequence, a character of its own
};

// The lead byte gives the length and the high bits, and each following byte adds six more: E2 82
// AC gives 2, then 0x82, then 0x20AC.
Character NextCharacter(std::string_view utf8, size_t at) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || at + length > utf8.size()) return {kNotUtf8, 1, false};
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(utf8[at + k]);
        // Only the lead byte is given up, so the bytes after it are looked at again as possible
        // characters of their own.
        if ((next & 0xC0) != 0x80) return {kNotUtf8, 1, false};
        c = (c << 6) | (next & 0x3F);
    }
    return {c, length, true};
}

// glibc's transliteration into CP437 under one locale's tables, or "?"
// where it has none.
std::string Transliterated(std::string_view character, locale_t locale) {
    if (locale == static_cast<locale_t>(0)) return "?";
    // iconv takes its transliteration tables from the calling thread's locale, so that is switched
    // before iconv_open and put back before returning.
    const locale_t before = uselocale(locale);
    std::string out = "?";
    iconv_t cd = iconv_open("CP437//TRANSLIT", "UTF-8");
    if (cd != reinterpret_cast<iconv_t>(-1)) {
        std::string in(character);
        std::array<char, 32> buffer{};
        char* from = in.data();
        size_t fromLeft = in.size();
        char* to = buffer.data();
        size_t toLeft = buffer.size();
        if (iconv(cd, &from, &fromLeft, &to, &toLeft) != static_cast<size_t>(-1) && fromLeft == 0)
            out.assign(buffer.data(), static_cast<size_t>(to - buffer.data()));
        iconv_close(cd);
    }
    uselocale(before);
    return out;
}

// The two sets of glibc's tables, fixed here so that the process's locale
// never changes a bulletin: C.UTF-8's (accented Latin letters to their
// base letter) and C's own (Cyrillic and Greek spelt in Latin letters).
struct Transliteration {
    locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    locale_t c = newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
    ~Transliteration() {
        for (locale_t l : {utf8, c})
            if (l != static_cast<locale_t>(0)) freelocale(l);
    }

    std::string Of(std::string_view character) const {
        std::string shown = Transliterated(character, utf8);
        // A question mark means the first tables had nothing to offer; an empty result counts as
        // an answer and is kept.
        if (shown == "?") shown = Transliterated(character, c);
        return shown;
    }
};

}  // namespace

PcText NearestPcText(std::string_view utf8, size_t most) {
    // Built at the first call and shared by later ones, so the locales are loaded once.
    static const Transliteration transliteration;
    PcText text;
    for (size_t at = 0; at < utf8.size() && text.cp437.size() < most;) {
        const Character next = NextCharacter(utf8, at);
        const std::string_view original = utf8.substr(at, next.length);
        at += next.length;
        if (next.utf8)
            if (const std::optional<uint8_t> byte = UnicodeToCp437(next.c)) {
                text.cp437 += static_cast<char>(*byte);
                continue;
            }
        const std::string shown = next.utf8 ? transliteration.Of(original) : "?";
        // Cut to the room left: with two places free, "EUR" adds "EU", while the list below still
        // records the whole replacement.
        text.cp437 += shown.substr(0, most - text.cp437.size());
        const bool named = std::any_of(text.replaced.begin(), text.replaced.end(),
                                       [&](const PcReplacement& r) { return r.original == original; });
        if (!named) text.replaced.push_back({std::string(original), next.utf8 ? next.c : kNotUtf8, next.utf8, shown});
    }
    return text;
}

std::string CharacterName(const PcReplacement& r) {
    char code[24];
    if (!r.utf8) {
        // Through unsigned char first, or a negative char would print as ffffffe9 instead of e9.
        std::snprintf(code, sizeof code, "the byte \\x%02x", static_cast<unsigned>(static_cast<unsigned char>(r.original[0])));
        return code;
    }
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(r.codePoint));
    return "\"" + r.original + "\" (" + code + ")";
}

}  // namespace vd
