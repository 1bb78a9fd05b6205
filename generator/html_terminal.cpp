#include <cstdint>
#include <vector>

#include "generator/bulletin_paint.h"
#include "generator/bulletin_writers.h"
#include "generator/html_text.h"
#include "generator/pc_colours.h"
#include "platform/cp437.h"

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
// for the key.
std::string ComposeHtmlTerminal(const BulletinModel& model, std::string_view pageTitle) {
    ScreenPainter screen(model);
    PaintBulletin(model, screen, TitleLook::Ansi, Closing::None);
    std::string page = HtmlPageStart(pageTitle, "", StyleSheet()) + "<pre>";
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
    page += "</pre>\n</body>\n</html>\n";
    return page;
}

}  // namespace vd
