#include "generator/bulletin_paint.h"
#include "generator/bulletin_writers.h"
#include "platform/cp437.h"

namespace vd {

namespace {

class Utf8Painter : public BulletinPainter {
public:
    explicit Utf8Painter(std::string& out) : out_(out) {}
    void Text(std::string_view cp437) override {
        for (char c : cp437) AppendUtf8(out_, Cp437ToUnicode(static_cast<uint8_t>(c)));
    }
    void EndRow() override { out_ += '\n'; }

private:
    std::string& out_;
};

}  // namespace

// The plain bulletin for a Unix screen (motd, finger, gopher): UTF-8, LF
// line ends, and without what only a BBS acts on: the form feed before the
// title and the closing "[ENTER]" prompt with its Ctrl-A, which would ask a
// reader to press a key nothing waits for. The text ends with the last
// row's line end.
std::string ComposeUtf8TextBulletin(const BulletinModel& model) {
    std::string text;
    Utf8Painter painter(text);
    PaintBulletin(model, painter, TitleLook::Plain, Closing::None);
    return text;
}

}  // namespace vd
