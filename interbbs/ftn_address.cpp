/*
 * Turns address text such as 21:4/107.3@somenet into numbers and back. The parser eats its view
 * from the front: each helper removes what it matched and leaves the view alone when it fails, so
 * the calls must follow the order in which an address is written.
 */
#include "interbbs/ftn_address.h"

#include <cctype>
#include <charconv>

namespace vd {

namespace {

// A number of 1 to 5 digits at the front of text, taken off it.
std::optional<uint16_t> TakeNumber(std::string_view& text) {
    size_t digits = 0;
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
    // The digits are counted before converting, so the value is at most 99999 and cannot overflow;
    // 65536 to 99999 is refused below. Leading zeros count as digits: 00021 passes, 000021 does
    // not.
    if (digits == 0 || digits > 5) return std::nullopt;
    unsigned value = 0;
    std::from_chars(text.data(), text.data() + digits, value);
    if (value > 65535) return std::nullopt;
    text.remove_prefix(digits);
    return static_cast<uint16_t>(value);
}

bool Take(std::string_view& text, char c) {
    if (text.empty() || text.front() != c) return false;
    text.remove_prefix(1);
    return true;
}

}  // namespace

std::string FtnAddress::ToString() const {
    std::string text = std::to_string(zone) + ":" + std::to_string(net) + "/" + std::to_string(node);
    if (point != 0) text += "." + std::to_string(point);
    return text;
}

std::optional<FtnAddress> ParseFtnAddress(std::string_view text) {
    FtnAddress address;
    auto zone = TakeNumber(text);
    if (!zone || !Take(text, ':')) return std::nullopt;
    auto net = TakeNumber(text);
    if (!net || !Take(text, '/')) return std::nullopt;
    auto node = TakeNumber(text);
    if (!node) return std::nullopt;
    address.zone = *zone;
    address.net = *net;
    address.node = *node;
    if (Take(text, '.')) {
        auto point = TakeNumber(text);
        if (!point) return std::nullopt;
        address.point = *point;
    }
    if (Take(text, '@')) {
        if (text.empty() || text.size() > 20) return std::nullopt;
        for (char c : text)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return std::nullopt;
        address.domain = std::string(text);
        text = {};
    }
    // Anything still left is junk after a valid front: 21:4/107x stops at the x and is refused.
    if (!text.empty() || address.zone == 0 || address.net == 0) return std::nullopt;
    return address;
}

}  // namespace vd
