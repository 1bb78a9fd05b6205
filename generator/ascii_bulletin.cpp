/*
 * Draws a bulletin model as plain CP437 text in one string, overriding just the screen clear, text
 * and row end, so colours, runs and skips are left to the base painter's handling.
 */
#include "generator/bulletin_paint.h"
#include "generator/bulletin_writers.h"

namespace vd {

namespace {

constexpr char kFormFeed = '\x0C';

class PlainPainter : public BulletinPainter {
public:
    explicit PlainPainter(std::string& out) : out_(out) {}
    void ClearScreen() override { out_ += kFormFeed; }
    void Text(std::string_view cp437) override { out_ += cp437; }
    void EndRow() override { out_ += kLineEnd; }

private:
    std::string& out_;
};

}  // namespace

std::string ComposeAsciiBulletin(const BulletinModel& model) {
    std::string out;
    PlainPainter painter(out);
    PaintBulletin(model, painter, TitleLook::Plain, Closing::Prompt);
    return out;
}

}  // namespace vd
