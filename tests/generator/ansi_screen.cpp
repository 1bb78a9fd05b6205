/*
 * Replays a bulletin's bytes on a growing grid of cells and returns what was painted. The loop in
 * RenderAnsiScreen sorts bytes into escape sequences, CR, LF and printable characters, and
 * Terminal holds the cursor and colour state they share. Nothing is stored until a character is
 * put, so cells the cursor jumps over keep their unpainted default.
 */
#include "tests/generator/ansi_screen.h"

#include <algorithm>

#include "platform/ansi_colour_order.h"
#include "platform/cp437.h"

namespace vd::test {

namespace {

constexpr size_t kScreenWidth = 80;
constexpr uint8_t kDefaultColour = 7;  // light grey, as the PC starts

struct Terminal {
    ScreenRows rows;
    size_t row = 0, column = 0;
    uint8_t foreground = kDefaultColour & 7;
    bool bold = false;

    // Grows the grid just far enough to hold the cursor; the reference lasts until the next
    // growth.
    ScreenCell& Cell() {
        if (rows.size() <= row) rows.resize(row + 1);
        std::vector<ScreenCell>& line = rows[row];
        if (line.size() <= column) line.resize(column + 1);
        return line[column];
    }
    // Wraps at once: after a character in column 79 the cursor is at column 0 of the next row, so
    // a CR LF that follows leaves an empty row.
    void Advance(size_t columns) {
        column += columns;
        while (column >= kScreenWidth) {
            column -= kScreenWidth;
            ++row;
        }
    }
    void Put(uint8_t byte) {
        ScreenCell& cell = Cell();
        cell.ch = Cp437ToUnicode(byte);
        cell.colour = static_cast<uint8_t>(foreground | (bold ? 8 : 0));
        Advance(1);
    }
    // Bold is kept apart from the foreground, so 1;31 and 31;1 give the same colour.
    void Graphics(const std::vector<int>& params) {
        for (int p : params) {
            if (p == 0) {
                bold = false;
                foreground = kDefaultColour;
            } else if (p == 1) {
                bold = true;
            } else if (p >= 30 && p <= 37) {
                foreground = PcColourNumber(static_cast<uint8_t>(p - 30));
            }
        }
    }
};

}  // namespace

ScreenRows RenderAnsiScreen(std::string_view in) {
    Terminal t;
    for (size_t at = 0; at < in.size(); ++at) {
        auto byte = static_cast<uint8_t>(in[at]);
        if (byte == 27 && at + 1 < in.size() && in[at + 1] == '[') {
            // Starts with one 0, so ESC[m resets like ESC[0m; 1;31 becomes {1, 31}.
            std::vector<int> params{0};
            size_t end = at + 2;
            for (; end < in.size() && ((in[end] >= '0' && in[end] <= '9') || in[end] == ';'); ++end) {
                if (in[end] == ';') params.push_back(0);
                else params.back() = params.back() * 10 + (in[end] - '0');
            }
            if (end == in.size()) break;
            char command = in[end];
            if (command == 'J') {
                t.rows.clear();
                t.row = t.column = 0;
            } else if (command == 'C') {
                // Cursor forward stops at the right edge.
                size_t columns = params[0] == 0 ? 1 : static_cast<size_t>(params[0]);
                // Unlike Put, this never wraps: 10 columns on from column 75 ends at 79.
                t.column = std::min(t.column + columns, kScreenWidth - 1);
            } else if (command == 'm') {
                t.Graphics(params);
            }
            // The loop's own increment then steps past the command letter, so unknown commands are
            // swallowed whole.
            at = end;
        } else if (byte == '\r') {
            t.column = 0;
        } else if (byte == '\n') {
            ++t.row;
        } else if (byte >= 32) {
            t.Put(byte);
        }
        // Other control bytes (the closing Ctrl-A) show nothing.
    }
    return t.rows;
}

}  // namespace vd::test
