/*
 * Pads, trims and searches short texts: each function first cuts its argument to
 * kShortTextCapacity, and no later step makes a result longer than that.
 */
#include "editor/util/string_format.h"

#include <algorithm>

namespace vd {

std::string ShortText(std::string_view text) {
    return std::string(text.substr(0, std::min(text.size(), kShortTextCapacity)));
}

std::string CenterStr(std::string_view s, uint8_t width, char fill) {
    s = s.substr(0, std::min(s.size(), kShortTextCapacity));
    if (s.size() <= width) {
        std::string result(width, fill);
        // Two characters in width 5 start at (5 - 2) / 2 = 1, leaving one fill on the left and two
        // on the right.
        result.replace((width - s.size()) / 2, s.size(), s);
        return result;
    }
    return std::string(s.substr((s.size() - width) / 2, width));
}

std::string RightJustifyStr(std::string_view s, uint8_t width, char fill) {
    s = s.substr(0, std::min(s.size(), kShortTextCapacity));
    if (s.size() <= width) {
        std::string result(width, fill);
        result.replace(width - s.size(), s.size(), s);
        return result;
    }
    return std::string(s.substr(0, width));
}

std::string StripChar(char mode, char ch, std::string_view s) {
    std::string result = ShortText(s);
    switch (mode) {
        case 'L': case 'l':
            // If the text is all ch, the count is npos and everything goes.
            result.erase(0, result.find_first_not_of(ch));
            break;
        case 'R': case 'r':
            // With nothing but ch, or no text, npos + 1 wraps to 0 and the erase starts at the
            // front.
            result.erase(result.find_last_not_of(ch) + 1);
            break;
        case 'B': case 'b':
            result.erase(0, result.find_first_not_of(ch));
            result.erase(result.find_last_not_of(ch) + 1);
            break;
        case 'A': case 'a':
            std::erase(result, ch);
            break;
        default:
            break;
    }
    return result;
}

uint8_t LastPos(char ch, std::string_view s) {
    s = s.substr(0, std::min(s.size(), kShortTextCapacity));
    size_t at = s.rfind(ch);
    // The cut keeps at below 255, so at + 1 cannot wrap to the not-found 0.
    return at == std::string_view::npos ? 0 : static_cast<uint8_t>(at + 1);
}

}  // namespace vd
