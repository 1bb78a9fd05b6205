#include "generator/coloured_bulletin.h"

namespace vd {

namespace {

constexpr char kAvatarClearScreen = '\x0C';

// Ctrl-Y: the character c, count times; the count is one byte.
std::string Repeat(char c, size_t count) { return std::string{'\x19', c, static_cast<char>(count)}; }

}  // namespace

// Runs of blanks and rule characters become repeat codes. The blank in
// front of the title is written in the squares' colour.
std::string ComposeAvatarBulletin(const BulletinData& d) {
    const ColourCodes& c = d.colours;
    ColouredStyle style;
    style.colour = [&c](size_t slot) { return c.AvatarSlotCode(slot); };
    style.run = Repeat;
    style.skip = [](size_t columns) { return Repeat(' ', columns); };
    style.titleLine = std::string(1, kAvatarClearScreen) + Repeat(' ', kTitleIndent) + c.AvatarSlotCode(12) +
                      kSquareChar + ' ' + c.AvatarSlotCode(1) + std::string(d.title.substr(1)) +
                      c.AvatarSlotCode(12) + kSquareChar;
    return ComposeColouredBulletin(d, style);
}

}  // namespace vd
