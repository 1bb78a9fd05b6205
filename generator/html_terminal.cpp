#include <cstdint>
#include <vector>

#include "generator/bulletin_paint.h"
#include "generator/bulletin_writers.h"
#include "generator/html_text.h"
#include "generator/pc_colours.h"
#include "platform/cp437.h"

namespace vd {

namespace {

// The page's own texts (the heading, the words above the bulletin, the
// link) in light grey, white and light cyan on black, each at 9:1 or
// more; the bulletin in the configured colours exactly, some of which
// read poorly on black, and a few not at all (black on black): selected,
// every character is black on light grey.
std::string StyleSheet() {
    std::string css =
        "html{background:#000}\n"
        "body{margin:0;padding:1em;background:#000;color:#aaaaaa;"
        "font:1em/1.2 \"DejaVu Sans Mono\",Menlo,Consolas,monospace}\n"
        "h1{margin:0 0 .3em;font-size:1.25em;color:#ffffff;overflow-wrap:anywhere}\n"
        "header p{margin:0 0 1em}\n"
        "a{color:#55ffff}\n"
        "a:focus-visible,pre:focus-visible{outline:2px solid #ffff55;outline-offset:2px}\n"
        "::selection{color:#000000;background:#aaaaaa}\n"
        // On a narrow screen the block scrolls sideways (by keyboard too:
        // it takes the focus); it never wraps, or the columns would no
        // longer line up.
        "pre{margin:0;overflow-x:auto;white-space:pre;font:inherit}\n";
    for (size_t c = 0; c < kPcColours.size(); ++c) css += ".c" + std::to_string(c) + "{color:" + CssHex(kPcColours[c]) + "}\n";
    return css;
}

// The square of the title line on black, as the tab's icon.
std::string IconSvg(const BulletinModel& model) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 16 16\"><rect width=\"16\" height=\"16\" rx=\"2\"/>"
           "<rect x=\"4\" y=\"4\" width=\"8\" height=\"8\" fill=\"" +
           CssHex(kPcColours[model.colours[11] & 0x0F]) + "\"/></svg>";
}

struct ScreenCell {
    static constexpr int kUnpainted = -1;  // passed over, never written
    char32_t ch = U' ';
    int colour = kUnpainted;  // PC colour 0-15
};

// The cells an ANSI terminal shows of the bulletin, row by row as far as
// something is written on each: the text in the colour of the slot in
// force (light grey before the first, as a PC starts), blanks the cursor
// passes over left unpainted.
class ScreenPainter : public BulletinPainter {
public:
    explicit ScreenPainter(const BulletinModel& model) : colours_(model.colours) {}
    void Colour(size_t slot) override { pen_ = colours_[slot - 1] & 0x0F; }
    void Text(std::string_view cp437) override {
        for (char c : cp437) {
            if (rows_.size() <= row_) rows_.resize(row_ + 1);
            std::vector<ScreenCell>& line = rows_[row_];
            if (line.size() <= column_) line.resize(column_ + 1);
            line[column_++] = {Cp437ToUnicode(static_cast<uint8_t>(c)), pen_};
        }
    }
    void Skip(size_t columns) override { column_ += columns; }
    void EndRow() override {
        ++row_;
        column_ = 0;
    }
    const std::vector<std::vector<ScreenCell>>& rows() const { return rows_; }

private:
    const std::array<uint8_t, 12>& colours_;
    int pen_ = 7;
    std::vector<std::vector<ScreenCell>> rows_;
    size_t row_ = 0, column_ = 0;
};

}  // namespace

// The ANSI bulletin as a caller's terminal shows it, cell for cell: runs of
// one colour become one span, cells the terminal skipped stay plain blanks.
// The closing "[ENTER]" prompt is left out: nothing on a web page waits
// for the key. Above it the title as the page's heading and, where the
// callers page was written in the same run, the link to it: the version
// of these callers that every reader can read.
std::string ComposeHtmlTerminal(const BulletinModel& model, const TerminalPage& about) {
    ScreenPainter screen(model);
    PaintBulletin(model, screen, TitleLook::Ansi, Closing::None);
    constexpr std::string_view what = "the bulletin of the last callers as a caller's terminal shows it, in the board's own colours.";
    const std::string description = std::string(about.title) + ": " + std::string(what);
    std::string page = HtmlPageStart({about.title, description, "", StyleSheet(), IconSvg(model)});
    page += "<header>\n<h1>";
    AppendHtmlText(page, about.title);
    page += "</h1>\n<p>The " + std::string(what.substr(4));
    if (!about.accessibleLink.empty()) page += " <a href=\"" + about.accessibleLink + "\">The same callers on an accessible page</a>";
    page += "</p>\n</header>\n<main>\n<pre tabindex=\"0\" role=\"region\" aria-label=\"The last callers bulletin\">";
    for (size_t r = 0; r < screen.rows().size(); ++r) {
        if (r > 0) page += '\n';
        int open = ScreenCell::kUnpainted;
        for (const ScreenCell& cell : screen.rows()[r]) {
            if (cell.colour != open) {
                if (open != ScreenCell::kUnpainted) page += "</span>";
                if (cell.colour != ScreenCell::kUnpainted) page += "<span class=\"c" + std::to_string(cell.colour) + "\">";
                open = cell.colour;
            }
            AppendHtmlText(page, cell.ch);
        }
        if (open != ScreenCell::kUnpainted) page += "</span>";
    }
    page += "</pre>\n</main>\n</body>\n</html>\n";
    return page;
}

}  // namespace vd
