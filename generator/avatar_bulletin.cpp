/*
 * Draws a bulletin model as CP437 text with AVATAR codes, appended by the painter to one string
 * while PaintBulletin walks the model. Colour slots become codes prepared from the model's
 * colours.
 */
#include <algorithm>

#include "generator/bulletin_paint.h"
#include "generator/bulletin_writers.h"
#include "generator/colour_codes.h"

namespace vd {

namespace {

constexpr char kAvatarClearScreen = '\x0C';

// Runs of blanks and rule characters become repeat codes: Ctrl-Y, the
// character and a count of one byte.
class AvatarPainter : public BulletinPainter {
public:
    AvatarPainter(std::string& out, const BulletinModel& model) : out_(out), codes_(BuildColourStrings(model.colours)) {}
    void ClearScreen() override { out_ += kAvatarClearScreen; }
    void Colour(size_t slot) override { out_ += codes_.AvatarSlotCode(slot); }
    void Text(std::string_view cp437) override { out_ += cp437; }
    void Run(char c, size_t count) override {
        // The count has to fit one byte, so a run of 600 is written as codes for 255, 255 and 90.
        // A count of 0 writes nothing.
        for (size_t left = count; left > 0;) {
            const size_t n = std::min<size_t>(left, 255);
            out_ += std::string{'\x19', c, static_cast<char>(n)};
            left -= n;
        }
    }
    // Skipped columns are drawn as real blanks: 8 columns cost three bytes, Ctrl-Y, a blank and
    // the count.
    void Skip(size_t columns) override { Run(' ', columns); }
    void EndRow() override { out_ += kLineEnd; }

private:
    std::string& out_;
    ColourCodes codes_;
};

}  // namespace

std::string ComposeAvatarBulletin(const BulletinModel& model) {
    std::string out;
    AvatarPainter painter(out, model);
    PaintBulletin(model, painter, TitleLook::Avatar, Closing::Prompt);
    return out;
}

}  // namespace vd
