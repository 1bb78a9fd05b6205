#include "generator/ansi_screen.h"
#include "generator/bulletin_layout.h"
#include "generator/html_text.h"
#include "generator/pc_colours.h"

namespace vd {

namespace {

std::string StyleSheet() {
    std::string css =
        "html{background:#000}\n"
        "body{margin:0;padding:1em;background:#000;color:#aaaaaa}\n"
        // On a narrow screen the block scrolls sideways; it never wraps, or
        // the columns would no longer line up.
        "pre{margin:0;overflow-x:auto;white-space:pre;"
        "font:1em/1.2 \"DejaVu Sans Mono\",Menlo,Consolas,monospace}\n";
    for (size_t c = 0; c < kPcColours.size(); ++c) css += ".c" + std::to_string(c) + "{color:" + CssHex(kPcColours[c]) + "}\n";
    return css;
}

}  // namespace

// The ANSI bulletin as a caller's terminal shows it, cell for cell: runs of
// one colour become one span, cells the terminal skipped stay plain blanks.
// The closing "[ENTER]" prompt is left out: nothing on a web page waits
// for the key.
std::string ComposeHtmlTerminal(const BulletinData& d, std::string_view pageTitle) {
    std::string ansi = ComposeAnsiBulletin(d);
    std::string closing = std::string(kClosingPrompt) + kCtrlA;
    if (std::string_view(ansi).ends_with(closing)) ansi.resize(ansi.size() - closing.size());
    ScreenRows screen = RenderAnsiScreen(ansi);
    std::string page = HtmlPageStart(pageTitle, "", StyleSheet()) + "<pre>";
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
            AppendHtmlText(page, cell.ch);
        }
        if (open != ScreenCell::kUnpainted) page += "</span>";
    }
    page += "</pre>\n</body>\n</html>\n";
    return page;
}

}  // namespace vd
