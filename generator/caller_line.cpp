/*
 * Turns a call record into the text of one caller line and builds the heading that stands over
 * such lines. BuildCallerCells makes the cells unpadded and uncut; BuildCallerLine then cuts, pads
 * and joins them. DataEnd, BuildCallerLine and ColumnTitles each walk the same optional columns
 * with the same widths, so a changed column must change in all three.
 */
#include "generator/caller_line.h"

#include <algorithm>

#include "common/short_string.h"

namespace vd {

namespace {

// Indexed by bit number: bit 0 is N, bit 7 is P.
constexpr char kActivityLetters[] = "NUDRSOCP";
constexpr size_t kNodeCell = 6, kBaudCell = 7;

// Never cuts: the min keeps the unsigned subtraction from wrapping when text is longer than its
// cell.
std::string Filled(const std::string& text, size_t cell) { return text + RepeatChar(' ', cell - std::min(cell, text.size())); }

}  // namespace

size_t CallerColumns::DataEnd() const {
    // With every column 23 + 22 + 6 + 7 = 58, the letters' offset from 0.
    return CallerLine::kNameCell + (location ? CallerLine::kLocationCell : 0) + (node ? kNodeCell : 0) + (baud ? kBaudCell : 0);
}

std::string BaudText(int32_t baud) {
    if (baud == 0) return "Local";
    // Six digits at most, so the cell keeps a blank before the activity
    // letters; no modem gives a negative number, so none is shown.
    if (baud < 0) return "?";
    return std::to_string(std::min(baud, kBaudShownMax));
}

std::string TimeText(uint16_t hhmm) {
    std::string digits = std::to_string(hhmm);
    // 5 becomes "0005" and shows as 00:05; 12345 shows as 12:34.
    if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
    return digits.substr(0, 2) + ":" + digits.substr(2, 2);
}

std::string ShownText(std::string_view cp437) {
    std::string shown;
    shown.reserve(cp437.size());
    // Unsigned, since as negative chars the CP437 letters from 128 up would also count as below
    // 32.
    for (unsigned char c : cp437) shown += (c < 32 || c == 127) ? '?' : static_cast<char>(c);
    return shown;
}

CallerCells BuildCallerCells(const CallLogRecord& record, bool useAliases) {
    CallerCells cells;
    cells.name = ShownText(useAliases ? record.Alias.text : record.Name.text);
    cells.location = ShownText(record.Location.text);
    cells.node = std::to_string(record.Node);
    cells.baud = BaudText(record.Baud);
    // Lowest bit first: 0x05 gives "N-D-----".
    for (int bit = 0; bit < 8; ++bit) cells.activity += (record.Activity >> bit) & 1 ? kActivityLetters[bit] : '-';
    cells.logon = TimeText(record.LogonTime);
    cells.logoff = TimeText(record.LogoffTime);
    return cells;
}

std::string BuildCallerLine(const CallLogRecord& record, const CallerColumns& columns) {
    CallerCells cells = BuildCallerCells(record, columns.useAliases);
    std::string line;
    line.reserve(CallerLine::kLength);
    line += Filled(cells.name.substr(0, CallerLine::kNameWidth), CallerLine::kNameCell);
    if (columns.location) line += Filled(cells.location.substr(0, CallerLine::kLocationWidth), CallerLine::kLocationCell);
    if (columns.node) line += Filled(cells.node, kNodeCell);
    if (columns.baud) line += Filled(cells.baud, kBaudCell);
    // These add 8 + 2 + 11 = 21 characters, 79 with every column.
    line += cells.activity + "  " + cells.logon + "-" + cells.logoff;
    return line;
}

std::string ColumnTitles(const CallerColumns& columns) {
    std::string titles = Filled("Name", CallerLine::kNameCell);
    if (columns.location) titles += Filled("Location", CallerLine::kLocationCell);
    if (columns.node) titles += Filled("Node", kNodeCell);
    if (columns.baud) titles += Filled("Baud", kBaudCell);
    return titles + "Did what  Log on/off";
}

}  // namespace vd
