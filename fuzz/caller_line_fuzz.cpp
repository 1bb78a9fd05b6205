// A call-log record as the BBS (or a damaged disk) wrote it, in the layout
// of either host release, turned into a caller line: always 79 characters
// in fixed columns, and never a control byte that would act on the readers'
// terminals.
#include <algorithm>
#include <array>
#include <string>

#include "common/bbs_records.h"
#include "fuzz/fuzz_support.h"
#include "generator/caller_line.h"

namespace {

bool IsControl(unsigned char c) { return c < 32 || c == 127; }

// The cell holds the first `width` characters of text, each control byte
// shown as "?", then blanks to the end of the cell.
void CheckTextCell(const std::string& line, size_t at, size_t cell, size_t width, const std::string& text) {
    const size_t shown = std::min(text.size(), width);
    for (size_t i = 0; i < cell; ++i) {
        const char expected = i < shown ? (IsControl(static_cast<unsigned char>(text[i])) ? '?' : text[i]) : ' ';
        VD_FUZZ_CHECK(line[at + i] == expected);
    }
}

// Digits and ":" of one HH:MM time.
void CheckTime(const std::string& line, size_t at, uint16_t time) {
    std::string digits = std::to_string(time);
    if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
    VD_FUZZ_CHECK(line.compare(at, 5, digits.substr(0, 2) + ":" + digits.substr(2, 2)) == 0);
}

// The baud cell's text, worked out apart from the program: the number as
// it is, within the six digits the cell shows.
std::string ExpectedBaud(int32_t baud) {
    if (baud == 0) return "Local";
    if (baud < 0) return "?";
    return baud > 999999 ? "999999" : std::to_string(baud);
}

void CheckLines(const vd::CallLogRecord& record) {
    for (bool useAliases : {false, true}) {
        const std::string line = vd::BuildCallerLine(record, useAliases);
        VD_FUZZ_CHECK(line.size() == vd::CallerLine::kLength);
        for (unsigned char c : line) VD_FUZZ_CHECK(!IsControl(c));

        CheckTextCell(line, 0, 23, 22, useAliases ? record.Alias.text : record.Name.text);
        CheckTextCell(line, 23, 22, 21, record.Location.text);
        CheckTextCell(line, 45, 6, 6, std::to_string(record.Node));
        CheckTextCell(line, 51, 7, 7, ExpectedBaud(record.Baud));
        for (int bit = 0; bit < 8; ++bit)
            VD_FUZZ_CHECK(line[58 + static_cast<size_t>(bit)] == ((record.Activity >> bit) & 1 ? "NUDRSOCP"[bit] : '-'));
        VD_FUZZ_CHECK(line.compare(66, 2, "  ") == 0);
        CheckTime(line, 68, record.LogonTime);
        VD_FUZZ_CHECK(line[73] == '-');
        CheckTime(line, 74, record.LogoffTime);
    }
}

}  // namespace

// The same bytes as a record of release 1.02 and of release 1.48.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::array<uint8_t, vd::CallLogRecord::kLayout148.size> bytes{};
    std::copy(data, data + std::min(size, bytes.size()), bytes.begin());
    const vd::CallLogRecord old = vd::CallLogRecord::Decode(std::span<const uint8_t>(bytes).first(vd::CallLogRecord::kSize));
    VD_FUZZ_CHECK(old.Baud >= 0 && old.Baud <= 65535);
    CheckLines(old);
    CheckLines(vd::CallLogRecord::Decode(bytes, vd::CallLogRecord::kLayout148));
    return 0;
}
