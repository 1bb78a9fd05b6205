/*
 * Draws a bulletin model as CP437 text with ANSI escape sequences: PaintBulletin walks the model
 * and calls the painter, which appends each piece to the one string it holds by reference.
 */
#include "generator/bulletin_paint.h"
#include "generator/bulletin_writers.h"
#include "generator/colour_codes.h"

namespace vd {

namespace {

constexpr std::string_view kClearScreen = "\x1b[2J";

// Blanks a terminal passes over become cursor-forward sequences.
class AnsiPainter : public BulletinPainter {
public:
    AnsiPainter(std::string& out, const BulletinModel& model) : out_(out), codes_(BuildColourStrings(model.colours)) {}
    void ClearScreen() override { out_ += kClearScreen; }
    void Colour(size_t slot) override { out_ += codes_.SlotAnsi(slot); }
    void Text(std::string_view cp437) override { out_ += cp437; }
    // Five columns become ESC [ 5 C. The cursor moves without drawing, so the columns are blank
    // because the screen was cleared first.
    void Skip(size_t columns) override { out_ += "\x1b[" + std::to_string(columns) + "C"; }
    void EndRow() override { out_ += kLineEnd; }

private:
    std::string& out_;
    ColourCodes codes_;
};

}  // namespace

std::string ComposeAnsiBulletin(const BulletinModel& model) {
    std::string out;
    AnsiPainter painter(out, model);
    PaintBulletin(model, painter, TitleLook::Ansi, Closing::Prompt);
    return out;
}

}  // namespace vd
