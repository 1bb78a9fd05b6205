#pragma once

// What the two web pages share: escaped text and the page's head.

#include <string>
#include <string_view>

namespace vd {

// One character or a UTF-8 text in a page, with &, <, > and " escaped.
// Control characters have no place in a page and show as "?".
void AppendHtmlText(std::string& out, char32_t c);
void AppendHtmlText(std::string& out, std::string_view utf8);

// Everything up to and including <body>: UTF-8, English, the width of the
// device, the title, and the one style sheet. colourSchemes goes to
// <meta name="color-scheme">, left out when empty.
std::string HtmlPageStart(std::string_view title, std::string_view colourSchemes, std::string_view styleSheet);

}  // namespace vd
