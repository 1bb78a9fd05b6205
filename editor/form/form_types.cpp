/*
 * Small helpers that build and test key sets and mask characters.
 */
#include "editor/form/form_types.h"

namespace vd::form {

KeySet OnlyNul() {
    KeySet set;
    set.set(0);
    return set;
}

// A set holding 0 beside other keys is in use, so the count is tested too.
bool IsOnlyNul(const KeySet& set) { return set.count() == 1 && set.test(0); }

KeySet KeySetOf(std::initializer_list<uint8_t> keys) {
    KeySet set;
    for (uint8_t k : keys) set.set(k);
    return set;
}

bool IsInputPlaceholder(char c) { return c == '!' || c == '#' || c == '*' || c == '@'; }

}  // namespace vd::form
