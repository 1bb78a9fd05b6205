#pragma once

// One caller line of the bulletins: exactly 79 characters.
//
//   columns  width  content
//     1-23     23   name or alias, at most 22 characters, blank filled
//    24-45     22   location, at most 21 characters, blank filled
//    46-51      6   node, decimal, left-aligned
//    52-58      7   baud, decimal or "Local", left-aligned (see BaudText)
//    59-66      8   activity letters N U D R S O C P, "-" for a clear bit
//    67-68      2   blanks
//    69-73      5   log-on time HH:MM
//       74      1   "-"
//    75-79      5   log-off time HH:MM

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/bbs_records.h"

namespace vd {

struct CallerLine {
    static constexpr size_t kLength = 79;
    static constexpr size_t kDataEnd = 58;       // columns 1-58: the caller's data
    static constexpr size_t kActivityFirst = 59;  // columns 59-66: the activity letters
    static constexpr size_t kActivityLast = 66;
    static constexpr size_t kNameWidth = 22, kNameCell = 23;
    static constexpr size_t kLocationWidth = 21, kLocationCell = 22;
};

// The baud cell's text: "Local" for 0, the decimal number up to 999999,
// 999999 for any higher number and "?" for a negative one (a damaged record;
// only the 32-bit field of the later releases can hold either).
constexpr int32_t kBaudShownMax = 999999;
std::string BaudText(int32_t baud);

// HHMM as "HH:MM": fewer than four digits get leading zeros; of a longer
// number only the first four digits show.
std::string TimeText(uint16_t hhmm);

// A caller's text (CP437) as the bulletins show it: control bytes that
// callers typed into their name, alias or location become "?", since they
// would otherwise act on the terminals of everyone who reads the bulletin.
std::string ShownText(std::string_view cp437);

// What a caller line shows of a call: the name or the alias, and which of
// the columns that may be left out (the web outputs' choice; a bulletin
// shows them all). The columns left out close up: the line is shorter.
struct CallerColumns {
    bool useAliases = false;
    bool location = true;
    bool node = true;
    bool baud = true;

    // Where the activity letters start (column 59 with every column).
    size_t DataEnd() const;
    bool operator==(const CallerColumns&) const = default;
};

// The cells of a caller line without their blank fill (CP437): name and
// location whole (the record holds 35 and 25 characters), the activity
// letters with "-".
struct CallerCells {
    std::string name, location, node, baud, activity, logon, logoff;
};
CallerCells BuildCallerCells(const CallLogRecord& record, bool useAliases);

// The line for one call: name and location cut to their columns.
std::string BuildCallerLine(const CallLogRecord& record, const CallerColumns& columns);
inline std::string BuildCallerLine(const CallLogRecord& record, bool useAliases) {
    return BuildCallerLine(record, CallerColumns{useAliases});
}

// The heading over the caller lines of these columns ("Name", "Location",
// ... each over its column).
std::string ColumnTitles(const CallerColumns& columns);

}  // namespace vd
