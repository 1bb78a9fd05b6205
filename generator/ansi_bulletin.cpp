#include "common/short_string.h"
#include "generator/coloured_bulletin.h"

namespace vd {

namespace {

constexpr std::string_view kClearScreen = "\x1b[2J";

std::string CursorForward(size_t columns) { return "\x1b[" + std::to_string(columns) + "C"; }

}  // namespace

// Leading blanks become cursor-forward sequences. The title line keeps one
// real blank after its 18 columns, so its squares stand one column further
// right than in the other two bulletins.
std::string ComposeAnsiBulletin(const BulletinData& d) {
    const ColourCodes& c = d.colours;
    ColouredStyle style;
    style.colour = [&c](size_t slot) { return c.SlotAnsi(slot); };
    style.run = [](char ch, size_t count) { return RepeatChar(ch, count); };
    style.skip = CursorForward;
    style.titleLine = std::string(kClearScreen) + CursorForward(kTitleIndent) + " " + c.SlotAnsi(12) + kSquareChar +
                      c.SlotAnsi(1) + std::string(d.title) + c.SlotAnsi(12) + kSquareChar;
    return ComposeColouredBulletin(d, style);
}

}  // namespace vd
