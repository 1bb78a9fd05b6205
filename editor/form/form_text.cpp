/*
 * Turns positions counted from 1 into string offsets and, when cutting or inserting, drops
 * whatever lies past kFieldTextCapacity.
 */
#include "editor/form/form_text.h"

#include <algorithm>

#include "editor/form/form_types.h"

namespace vd::form {

std::string CutText(std::string_view text) { return std::string(text.substr(0, std::min(text.size(), kFieldTextCapacity))); }

void InsertAt(std::string& value, int position, char c) {
    // Position 9 in "abc" clamps to 4, offset 3, an append; at 81 in a full value the new
    // character itself is cut.
    const auto at = static_cast<size_t>(std::clamp<int>(position, 1, static_cast<int>(value.size()) + 1) - 1);
    value.insert(value.begin() + static_cast<std::ptrdiff_t>(at), c);
    if (value.size() > kFieldTextCapacity) value.resize(kFieldTextCapacity);
}

void DeleteAt(std::string& value, int position) {
    if (position < 1 || position > static_cast<int>(value.size())) return;
    value.erase(static_cast<size_t>(position - 1), 1);
}

}  // namespace vd::form
