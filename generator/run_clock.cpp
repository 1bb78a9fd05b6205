/*
 * Makes the function a run asks for the time: one that reads the system's clock, or one that
 * answers a fixed moment taken from a text. TakeSourceDateEpoch replaces the caller's clock only
 * once the text is accepted; unset or refused, it stays as it was.
 */
#include "generator/run_clock.h"

#include <charconv>
#include <cstdint>
#include <string_view>

#include "platform/dos_error.h"

namespace vd {

namespace {

// The first moment of the year 10000: a page shows four-digit years.
constexpr int64_t kLastMoment = 253402300800 - 1;

}  // namespace

WallClock SystemClock() {
    return [] { return std::time(nullptr); };
}

std::string TakeSourceDateEpoch(const char* value, WallClock& clock) {
    if (value == nullptr || *value == '\0') return std::string();
    const std::string_view text = value;
    int64_t seconds = -1;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // from_chars would take "-5", so the digits are checked too.
    if (text.find_first_not_of("0123456789") != std::string_view::npos || ec != std::errc() ||
        end != text.data() + text.size() || seconds > kLastMoment)
        return "\"" + EscapeControls(text) + "\" is not a number of seconds since 1970 (as date +%s writes it)";
    const auto moment = static_cast<std::time_t>(seconds);
    clock = [moment] { return moment; };
    return std::string();
}

}  // namespace vd
