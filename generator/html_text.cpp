/*
 * Builds the shared parts of the web pages by appending to strings, with no state between calls.
 * HtmlPageStart opens a page as far as the body tag; the composer then appends its content,
 * passing text through AppendHtmlText, and closes body and html itself. Text from outside is
 * escaped on the way in, the icon goes through Base64, and RelativeLink returns a link that needs
 * no further escaping in an attribute.
 */
#include "generator/html_text.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "platform/cp437.h"

namespace vd {

namespace {

// Base64 (RFC 4648): the icon's SVG in an attribute, with no quote, angle
// bracket or address left in the page's text.
std::string Base64(std::string_view bytes) {
    static constexpr std::string_view kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t group = 0;
        // Bytes past the end count as zero, so a short last group still fills 24 bits.
        for (size_t k = 0; k < 3; ++k)
            group = (group << 8) | (i + k < bytes.size() ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        // With n bytes left, the first n + 1 digits carry data and the rest become "=". The single
        // byte "M" (0x4D) gives the group 0x4D0000, whose digits 19 and 16 make "TQ==".
        for (size_t k = 0; k < 4; ++k)
            out += k <= bytes.size() - i ? kDigits[(group >> (18 - 6 * k)) & 0x3F] : '=';
    }
    return out;
}

}  // namespace

void AppendHtmlText(std::string& out, char32_t c) {
    if (c < 0x20 || c == 0x7F) c = U'?';
    switch (c) {
        case U'&': out += "&amp;"; break;
        case U'<': out += "&lt;"; break;
        case U'>': out += "&gt;"; break;
        case U'"': out += "&quot;"; break;
        default: AppendUtf8(out, c);
    }
}

void AppendHtmlText(std::string& out, std::string_view utf8) {
    for (char c : utf8) {
        auto byte = static_cast<unsigned char>(c);
        // The cast picks the one-character overload, which escapes. Bytes from 0x80 up belong to
        // longer UTF-8 sequences and are copied as they are, so those stay whole.
        if (byte < 0x80) AppendHtmlText(out, static_cast<char32_t>(byte));
        else out += c;
    }
}

std::string HtmlPageStart(const PageHead& head) {
    std::string page =
        "<!DOCTYPE html>\n"
        "<html lang=\"en\">\n"
        "<head>\n"
        "<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    if (!head.colourSchemes.empty()) page += "<meta name=\"color-scheme\" content=\"" + std::string(head.colourSchemes) + "\">\n";
    page += "<title>";
    AppendHtmlText(page, head.title);
    // The style sheet goes in raw, because escaping would change its CSS; it must not contain a
    // closing style tag.
    page += "</title>\n<style>\n" + std::string(head.styleSheet) + "</style>\n<meta name=\"description\" content=\"";
    AppendHtmlText(page, head.description);
    page += "\">\n<link rel=\"icon\" href=\"data:image/svg+xml;base64," + Base64(head.iconSvg) + "\">\n</head>\n<body>\n";
    return page;
}

std::string RelativeLink(std::string_view from, std::string_view to, std::string_view directory) {
    namespace fs = std::filesystem;
    // Both paths are put on the same base first, as a relative path can only be worked out between
    // two of the same kind. An absolute path replaces the directory. The work is on the text of
    // the paths alone, so neither file has to exist yet.
    auto absolute = [&](std::string_view path) { return (fs::path(directory) / fs::path(path)).lexically_normal(); };
    // Relative to the folder of the page, not to the page itself: from "www/a.html" to "www/b
    // c.html" gives "b c.html", written below as "b%20c.html".
    const fs::path link = absolute(to).lexically_relative(absolute(from).parent_path());
    std::string out;
    for (unsigned char c : link.generic_string()) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
            c == '~' || c == '/') {
            out += static_cast<char>(c);
        } else {
            // Room for the percent sign, two hex digits and the closing NUL.
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            out += escaped;
        }
    }
    return out;
}

}  // namespace vd
