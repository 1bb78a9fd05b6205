#include "generator/caller_line.h"

#include <algorithm>
#include <string_view>

#include "common/short_string.h"

namespace vd {

namespace {

constexpr char kActivityLetters[] = "NUDRSOCP";

// Cuts text to width characters and fills it with blanks to cell.
void AppendCell(std::string& line, std::string_view text, size_t width, size_t cell) {
    text = text.substr(0, width);
    for (unsigned char c : text) line += (c < 32 || c == 127) ? '?' : static_cast<char>(c);
    line += RepeatChar(' ', cell - text.size());
}

// HHMM as "HH:MM": fewer than four digits get leading zeros; of a longer
// number only the first four digits show.
std::string TimeText(uint16_t time) {
    std::string digits = std::to_string(time);
    if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
    return digits.substr(0, 2) + ":" + digits.substr(2, 2);
}

}  // namespace

std::string BaudText(int32_t baud) {
    if (baud == 0) return "Local";
    // Six digits at most, so the cell keeps a blank before the activity
    // letters; no modem gives a negative number, so none is shown.
    if (baud < 0) return "?";
    return std::to_string(std::min(baud, kBaudShownMax));
}

std::string BuildCallerLine(const CallLogRecord& record, bool useAliases) {
    std::string line;
    line.reserve(CallerLine::kLength);
    AppendCell(line, useAliases ? record.Alias.text : record.Name.text, CallerLine::kNameWidth, CallerLine::kNameCell);
    AppendCell(line, record.Location.text, CallerLine::kLocationWidth, CallerLine::kLocationCell);
    std::string node = std::to_string(record.Node);
    line += node + RepeatChar(' ', 6 - node.size());
    std::string baud = BaudText(record.Baud);
    line += baud + RepeatChar(' ', 7 - baud.size());
    for (int bit = 0; bit < 8; ++bit) line += (record.Activity >> bit) & 1 ? kActivityLetters[bit] : '-';
    line += "  ";
    line += TimeText(record.LogonTime) + "-" + TimeText(record.LogoffTime);
    return line;
}

}  // namespace vd
