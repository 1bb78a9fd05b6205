#pragma once

// What the two web pages share: escaped text, the page's head and links
// between pages.

#include <optional>
#include <string>
#include <string_view>

namespace vd {

// One character or a UTF-8 text in a page, with &, <, > and " escaped.
// Control characters have no place in a page and show as "?".
void AppendHtmlText(std::string& out, char32_t c);
void AppendHtmlText(std::string& out, std::string_view utf8);

struct PageHead {
    std::string_view title;          // UTF-8
    std::string_view description;    // what a search engine shows under the title (UTF-8)
    std::string_view colourSchemes;  // <meta name="color-scheme">, left out when empty
    std::string_view styleSheet;
    std::string_view iconSvg;  // the tab's icon
};

// Everything up to and including <body>: UTF-8, English, the width of the
// device, the title, the one style sheet, the description and the icon.
// The icon is in the page itself, so no browser asks the server for
// /favicon.ico.
std::string HtmlPageStart(const PageHead& head);

// The address of the file to as a link on a page written at from (host
// paths as the command line gives them, relative ones from directory):
// relative, each byte but letters, digits and "-._~/" percent-encoded, so
// no name can end the attribute or read as a scheme ("javascript:").
std::string RelativeLink(std::string_view from, std::string_view to, std::string_view directory);

}  // namespace vd
