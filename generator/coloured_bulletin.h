#pragma once

#include <functional>
#include <string>

#include "generator/bulletin_layout.h"

namespace vd {

// How a coloured bulletin (ANSI or AVATAR) spells what the plain one writes
// as text: the colour of a slot, a run of one character, blanks that only
// move the cursor, and the whole title line.
struct ColouredStyle {
    std::function<std::string(size_t slot)> colour;
    std::function<std::string(char c, size_t count)> run;
    std::function<std::string(size_t columns)> skip;
    std::string titleLine;  // clear screen up to the end of the title, without the line end
};

std::string ComposeColouredBulletin(const BulletinData& data, const ColouredStyle& style);

}  // namespace vd
