/*
 * Builds a table of the bytes that show each CP437 character in one codeset, and turns input bytes
 * of that codeset into UTF-8. The constructor settles the mode: UTF-8 needs no converter, while
 * another set uses one iconv descriptor to fill the table and opens a second, in the opposite
 * direction, which DecodeInput uses until the destructor closes it. Text is then encoded by table
 * lookup, and the caller's input buffer carries an unfinished character from one DecodeInput call
 * to the next.
 */
#include "platform/terminal/locale_charset.h"

#include <iconv.h>

#include <cerrno>

#include "platform/cp437.h"

namespace vd::terminal {

namespace {

// The value iconv_open returns on failure. toUtf8_ also keeps it in UTF-8 mode, so the destructor
// closes nothing there.
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

constexpr std::string_view kNoCharacter = "\xEF\xBF\xBD";  // U+FFFD

// CP437 128-255 (and the glyphs of 0-31 that have an obvious one) as
// plain ASCII; 0 where none reads sensibly.
constexpr char kStandIns[256] = {
    ' ', 0,   0,   0,   0,   0,   0,   '*', 0,   'o', 0,   0,   0,   0,   0,   '*',
    '>', '<', 0,   '!', 0,   0,   '-', 0,   '^', 'v', '>', '<', 0,   '-', '^', 'v',
    // 32-127: ASCII itself (filled in below)
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 128-175: letters without their accents, currency, punctuation
    'C', 'u', 'e', 'a', 'a', 'a', 'a', 'c', 'e', 'e', 'e', 'i', 'i', 'i', 'A', 'A',
    'E', 0,   0,   'o', 'o', 'o', 'u', 'u', 'y', 'O', 'U', 'c', 'L', 'Y', 'P', 'f',
    'a', 'i', 'o', 'u', 'n', 'N', 'a', 'o', '?', '-', '-', 0,   0,   '!', '<', '>',
    // 176-223: shades, lines and blocks
    '#', '#', '#', '|', '+', '+', '+', '+', '+', '+', '|', '+', '+', '+', '+', '+',
    '+', '+', '+', '+', '-', '+', '+', '+', '+', '+', '+', '+', '+', '-', '+', '+',
    '+', '+', '+', '+', '+', '+', '+', '+', '+', '+', '+', '#', '#', '#', '#', '#',
    // 224-255: Greek and mathematics, the small dot 250, the square 254
    'a', 's', 0,   0,   0,   0,   'u', 0,   0,   0,   0,   0,   0,   0,   0,   0,
    '=', '+', '>', '<', 0,   0,   '/', '~', 'o', '.', '.', 'v', 'n', '2', '#', ' ',
};

std::string Utf8Of(uint8_t cp437) {
    std::string out;
    // Character 0 is shown as a space, since a NUL byte would not fill its cell.
    AppendUtf8(out, cp437 == 0 ? U' ' : Cp437ToUnicode(cp437));
    return out;
}

// One whole conversion of text; empty when any of it does not convert.
std::string ConvertAll(iconv_t cd, const std::string& text) {
    // The descriptor is reused for each table entry, so it goes back to its initial state first,
    // whatever a failed conversion left behind.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string in = text;
    char out[16];
    char* inPtr = in.data();
    size_t inLeft = in.size();
    char* outPtr = out;
    size_t outLeft = sizeof out;
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) return {};
    // Stateful sets may need closing bytes to return to their initial state; with them each entry
    // stands alone and can be joined to others in any order.
    if (iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<size_t>(-1)) return {};
    return std::string(out, static_cast<size_t>(outPtr - out));
}

bool IsUtf8Name(std::string_view codeset) { return codeset == "UTF-8" || codeset == "utf-8" || codeset == "UTF8" || codeset == "utf8"; }

}  // namespace

char AsciiStandIn(uint8_t cp437) {
    // 127 is left to the table, whose 0 there makes the constructor use '?'.
    if (cp437 >= 32 && cp437 < 127) return static_cast<char>(cp437);
    return kStandIns[cp437];
}

LocaleCharset::LocaleCharset(std::string codeset) : codeset_(std::move(codeset)), toUtf8_(kNoConverter) {
    utf8_ = IsUtf8Name(codeset_);
    if (utf8_) {
        for (int b = 0; b < 256; ++b) table_[static_cast<size_t>(b)] = Utf8Of(static_cast<uint8_t>(b));
        return;
    }
    const iconv_t fromUtf8 = iconv_open(codeset_.c_str(), "UTF-8");
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<uint8_t>(b);
        std::string shown;
        if (fromUtf8 != kNoConverter) shown = ConvertAll(fromUtf8, Utf8Of(byte));
        // Reached for a character the set lacks, and for all 256 when iconv_open failed. In
        // ISO-8859-1, for example, the line character 196 does not convert and becomes '-'.
        if (shown.empty()) {
            const char standIn = AsciiStandIn(byte);
            shown = std::string(1, standIn != 0 ? standIn : '?');
        }
        table_[static_cast<size_t>(b)] = shown;
    }
    if (fromUtf8 != kNoConverter) iconv_close(fromUtf8);
    toUtf8_ = iconv_open("UTF-8", codeset_.c_str());
}

LocaleCharset::~LocaleCharset() {
    if (static_cast<iconv_t>(toUtf8_) != kNoConverter) iconv_close(static_cast<iconv_t>(toUtf8_));
}

std::string LocaleCharset::EncodeText(std::string_view cp437) const {
    std::string out;
    for (char c : cp437) out += Encode(static_cast<uint8_t>(c));
    return out;
}

std::string LocaleCharset::EncodeUtf8(std::string_view utf8) const {
    if (utf8_) return std::string(utf8);
    return EncodeText(Utf8ToCp437(utf8));
}

void LocaleCharset::DecodeInput(std::string& input, std::string& utf8, bool complete) {
    if (utf8_) {
        utf8 += input;
        input.clear();
        return;
    }
    const auto cd = static_cast<iconv_t>(toUtf8_);
    if (cd == kNoConverter) {
        // No converter for this set: only its ASCII is understood.
        for (char c : input)
            utf8 += static_cast<unsigned char>(c) < 0x80 ? std::string_view(&c, 1) : kNoCharacter;
        input.clear();
        return;
    }
    char* inPtr = input.data();
    size_t inLeft = input.size();
    char out[256];
    while (inLeft > 0) {
        char* outPtr = out;
        size_t outLeft = sizeof out;
        const size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        // Saved at once, because the append below may change errno.
        const int error = errno;
        utf8.append(out, static_cast<size_t>(outPtr - out));
        if (r != static_cast<size_t>(-1)) break;
        // Only out was full: iconv has already advanced inPtr and inLeft, so the next round goes
        // on from there.
        if (error == E2BIG) continue;
        if (error == EINVAL && !complete) break;  // a character not yet complete
        // Not a character of the set, or cut off for good.
        utf8 += kNoCharacter;
        // Skips a single byte, so that a valid character starting right after it is still found.
        ++inPtr;
        --inLeft;
    }
    // inLeft counts the unconverted tail: with 3 bytes of which the last begins a character, it is
    // 1 and the first 2 are erased.
    input.erase(0, input.size() - inLeft);
}

}  // namespace vd::terminal
