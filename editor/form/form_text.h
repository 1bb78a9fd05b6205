#pragma once

#include <string>
#include <string_view>

namespace vd::form {

// Text operations on a field's short strings (capacity 80), positions from 1.

// The first 80 characters.
std::string CutText(std::string_view text);

// Inserting below position 1 inserts at 1, beyond the end appends; the
// result is cut to 80 characters.
void InsertAt(std::string& value, int position, char c);

// Position 0 or beyond the end changes nothing.
void DeleteAt(std::string& value, int position);

}  // namespace vd::form
