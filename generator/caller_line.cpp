/*
 * Turns one decoded call record into fixed-width text. BuildCallerCells cuts, cleans and formats
 * the fields, and BuildCallerLine pads those cells to their column widths and joins them. Nothing
 * is kept from one call to the next.
 */
#include "generator/caller_line.h"

#include <algorithm>

#include "common/short_string.h"

namespace vd {

namespace {

constexpr char kActivityLetters[] = "NUDRSOCP";

}  // namespace

std::string BaudText(int32_t baud) {
    if (baud == 0) return "Local";
    // Six digits at most, so the cell keeps a blank before the activity
    // letters; no modem gives a negative number, so none is shown.
    if (baud < 0) return "?";
    return std::to_string(std::min(baud, kBaudShownMax));
}

std::string TimeText(uint16_t hhmm) {
    // 5 becomes "0005" and shows as 00:05; 12345 shows as 12:34.
    std::string digits = std::to_string(hhmm);
    if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
    return digits.substr(0, 2) + ":" + digits.substr(2, 2);
}

std::string ShownText(std::string_view cp437) {
    std::string shown;
    shown.reserve(cp437.size());
    // The byte is taken as unsigned: as a signed char, CP437 letters from 128 up would be negative
    // and turn into "?".
    for (unsigned char c : cp437) shown += (c < 32 || c == 127) ? '?' : static_cast<char>(c);
    return shown;
}

CallerCells BuildCallerCells(const CallLogRecord& record, bool useAliases) {
    CallerCells cells;
    cells.name = ShownText(std::string_view(useAliases ? record.Alias.text : record.Name.text).substr(0, CallerLine::kNameWidth));
    cells.location = ShownText(std::string_view(record.Location.text).substr(0, CallerLine::kLocationWidth));
    cells.node = std::to_string(record.Node);
    cells.baud = BaudText(record.Baud);
    // Bit 0 comes first, so an Activity of 5 gives "N-D-----".
    for (int bit = 0; bit < 8; ++bit) cells.activity += (record.Activity >> bit) & 1 ? kActivityLetters[bit] : '-';
    cells.logon = TimeText(record.LogonTime);
    cells.logoff = TimeText(record.LogoffTime);
    return cells;
}

std::string BuildCallerLine(const CallLogRecord& record, bool useAliases) {
    CallerCells cells = BuildCallerCells(record, useAliases);
    std::string line;
    line.reserve(CallerLine::kLength);
    // The fill counts are unsigned subtractions, so a cell longer than its width would wrap to a
    // huge count; the cuts in BuildCallerCells keep name and location below theirs.
    line += cells.name + RepeatChar(' ', CallerLine::kNameCell - cells.name.size());
    line += cells.location + RepeatChar(' ', CallerLine::kLocationCell - cells.location.size());
    line += cells.node + RepeatChar(' ', 6 - cells.node.size());
    line += cells.baud + RepeatChar(' ', 7 - cells.baud.size());
    line += cells.activity + "  " + cells.logon + "-" + cells.logoff;
    return line;
}

}  // namespace vd
