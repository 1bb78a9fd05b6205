#include "interbbs/foreign_text.h"

#include <cctype>

#include "platform/cp437.h"

namespace vd {

namespace {

constexpr char kEscape = '\x1B';
constexpr char kCtrlA = '\x01';
constexpr size_t kLongestInput = 1024;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One pass over the bytes, taking out what boards use for colour and
// cursor: "|" and two digits, Ctrl-A and the byte after it, ESC with its
// CSI sequence (parameters and one final byte) or the one byte after it.
std::string WithoutCodes(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (size_t i = 0; i < raw.size();) {
        const char c = raw[i];
        if (c == '|' && i + 2 < raw.size() && IsDigit(raw[i + 1]) && IsDigit(raw[i + 2])) {
            i += 3;
        } else if (c == kCtrlA) {
            i += 2;
        } else if (c == kEscape) {
            ++i;
            if (i < raw.size() && raw[i] == '[') {
                ++i;
                while (i < raw.size() && static_cast<unsigned char>(raw[i]) >= 0x20 && static_cast<unsigned char>(raw[i]) < 0x40) ++i;
                if (i < raw.size() && static_cast<unsigned char>(raw[i]) >= 0x40 && static_cast<unsigned char>(raw[i]) < 0x7F) ++i;
            } else if (i < raw.size()) {
                ++i;
            }
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// Valid UTF-8 as it is; a byte that does not belong to a whole sequence is
// dropped.
std::string ValidUtf8(std::string_view bytes) {
    std::string out;
    for (size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        bool whole = length > 0 && i + length <= bytes.size();
        char32_t c = length <= 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; whole && k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            whole = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past Unicode are not text.
        const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (whole && (c < least[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)) whole = false;
        if (!whole) {
            ++i;
            continue;
        }
        out.append(bytes.substr(i, length));
        i += length;
    }
    return out;
}

std::string Decoded(std::string_view bytes, MessageCharset charset) {
    switch (charset) {
        case MessageCharset::Utf8: return ValidUtf8(bytes);
        case MessageCharset::Latin1: {
            std::string out;
            for (char c : bytes) AppendUtf8(out, static_cast<unsigned char>(c));
            return out;
        }
        case MessageCharset::Cp437: break;
    }
    // Below 0x20 CP437 has pictures, but in a message these are control
    // bytes: they never reach the table.
    std::string out;
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) out += c;
        else AppendUtf8(out, Cp437ToUnicode(byte));
    }
    return out;
}

// UTF-8 without C0, DEL and C1 characters; blanks of every kind are one
// blank.
std::string WithoutControls(std::string_view utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : 4;
        if (lead < 0x20 || lead == 0x7F) {
            if (lead == '\t' || lead == '\r' || lead == '\n') out += ' ';
            ++i;
            continue;
        }
        // C1: U+0080 to U+009F, C2 80 to C2 9F.
        if (lead == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) < 0xA0) {
            i += 2;
            continue;
        }
        out.append(utf8.substr(i, length));
        i += length;
    }
    return out;
}

std::string FoldBlanks(std::string_view text, size_t maxCharacters) {
    std::string out;
    size_t characters = 0;
    bool blank = false;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : 4;
        if (lead == ' ') {
            blank = !out.empty();
            ++i;
            continue;
        }
        if (characters + (blank ? 2 : 1) > maxCharacters) break;
        if (blank) {
            out += ' ';
            ++characters;
            blank = false;
        }
        out.append(text.substr(i, length));
        ++characters;
        i += length;
    }
    return out;
}

}  // namespace

MessageCharset CharsetOfKludge(std::string_view value) {
    std::string name;
    for (char c : value.substr(0, value.find(' '))) name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name == "UTF-8" || name == "UTF8") return MessageCharset::Utf8;
    if (name == "LATIN-1" || name == "ISO-8859-1") return MessageCharset::Latin1;
    return MessageCharset::Cp437;
}

std::string CleanForeignText(std::string_view raw, MessageCharset charset, size_t maxCharacters) {
    // A line of a message is far longer than anything shown of it; what is
    // cut here could never have been shown.
    raw = raw.substr(0, kLongestInput);
    std::string text = Decoded(raw, charset);
    // Taking a code or a control out can join what was around it into a
    // new code ("||0707", "|0\x027"): again until nothing changes. Each
    // round that changes something takes out a byte at least.
    for (size_t round = 0; round <= raw.size(); ++round) {
        std::string next = ValidUtf8(WithoutControls(WithoutCodes(text)));
        if (next == text) break;
        text = std::move(next);
    }
    return FoldBlanks(text, maxCharacters);
}

}  // namespace vd
