/*
 * Escapes text for a web page and writes the page's opening; the string overload hands its ASCII
 * bytes to the character overload, so a title and a single cell are escaped alike.
 */
#include "generator/html_text.h"

#include "platform/cp437.h"

namespace vd {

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
        // Bytes from 0x80 up are parts of longer UTF-8 sequences and are copied as they stand;
        // encoded as characters they would be converted twice.
        if (byte < 0x80) AppendHtmlText(out, static_cast<char32_t>(byte));
        else out += c;
    }
}

std::string HtmlPageStart(std::string_view title, std::string_view colourSchemes, std::string_view styleSheet) {
    std::string page =
        "<!DOCTYPE html>\n"
        "<html lang=\"en\">\n"
        "<head>\n"
        "<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    // Unlike the title, this text and the style sheet go in unescaped, so callers pass ready
    // markup.
    if (!colourSchemes.empty()) page += "<meta name=\"color-scheme\" content=\"" + std::string(colourSchemes) + "\">\n";
    page += "<title>";
    AppendHtmlText(page, title);
    page += "</title>\n<style>\n" + std::string(styleSheet) + "</style>\n</head>\n<body>\n";
    return page;
}

}  // namespace vd
