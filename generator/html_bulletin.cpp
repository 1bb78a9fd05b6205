#include <array>

#include "generator/ansi_screen.h"
#include "generator/bulletin_layout.h"
#include "platform/cp437.h"

namespace vd {

namespace {

// The PC's sixteen text colours as its VGA shows them (brown, not dark
// yellow; the bright ones a third lighter).
constexpr std::array<std::string_view, 16> kPcColours = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
};

// Control characters have no place in a page; none comes from a bulletin,
// but a title from the command line may hold one.
void AppendEscaped(std::string& out, char32_t c) {
    if (c < 0x20 || c == 0x7F) c = U'?';
    switch (c) {
        case U'&': out += "&amp;"; break;
        case U'<': out += "&lt;"; break;
        case U'>': out += "&gt;"; break;
        case U'"': out += "&quot;"; break;
        default: AppendUtf8(out, c);
    }
}

void AppendEscaped(std::string& out, std::string_view utf8) {
    for (char c : utf8) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) AppendEscaped(out, static_cast<char32_t>(byte));
        else out += c;
    }
}

std::string StyleSheet() {
    std::string css =
        "html{background:#000}\n"
        "body{margin:0;padding:1em;background:#000;color:#aaaaaa}\n"
        // On a narrow screen the block scrolls sideways; it never wraps, or
        // the columns would no longer line up.
        "pre{margin:0;overflow-x:auto;white-space:pre;"
        "font:1em/1.2 \"DejaVu Sans Mono\",Menlo,Consolas,monospace}\n";
    for (size_t c = 0; c < kPcColours.size(); ++c)
        css += ".c" + std::to_string(c) + "{color:" + std::string(kPcColours[c]) + "}\n";
    return css;
}

}  // namespace

// The ANSI bulletin as a caller's terminal shows it, cell for cell: runs of
// one colour become one span, cells the terminal skipped stay plain blanks.
std::string ComposeHtmlBulletin(const BulletinData& d, std::string_view pageTitle) {
    ScreenRows screen = RenderAnsiScreen(ComposeAnsiBulletin(d));
    std::string page =
        "<!DOCTYPE html>\n"
        "<html lang=\"en\">\n"
        "<head>\n"
        "<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>";
    AppendEscaped(page, pageTitle);
    page += "</title>\n<style>\n" + StyleSheet() + "</style>\n</head>\n<body>\n<pre>";
    for (size_t r = 0; r < screen.size(); ++r) {
        if (r > 0) page += '\n';
        uint8_t open = ScreenCell::kUnpainted;
        for (const ScreenCell& cell : screen[r]) {
            if (cell.colour != open) {
                if (open != ScreenCell::kUnpainted) page += "</span>";
                if (cell.colour != ScreenCell::kUnpainted)
                    page += "<span class=\"c" + std::to_string(cell.colour & 0x0F) + "\">";
                open = cell.colour;
            }
            AppendEscaped(page, cell.ch);
        }
        if (open != ScreenCell::kUnpainted) page += "</span>";
    }
    page += "</pre>\n</body>\n</html>\n";
    return page;
}

}  // namespace vd
