/*
 * Makes a quoted JSON string byte by byte; UTF-8 sequences pass through unchanged.
 */
#include "generator/json_text.h"

#include <cstdio>

namespace vd {

std::string JsonString(std::string_view utf8) {
    std::string out = "\"";
    for (char c : utf8) {
        // Unsigned, or bytes from 0x80 up could count as negative and be escaped as control bytes.
        auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace vd
