/*
 * Works out the bytes that turn a terminal row as shown into the row wanted, looking for a short
 * way to do it. Pen gathers the output together with the cursor position and rendition it leaves
 * behind, so that moves and attributes already in effect are not sent again. PaintRow tries
 * alternatives on copies of the pen, keeps the one with less output and records the new row.
 */
#include "platform/terminal/row_painter.h"

namespace vd::terminal {

void Pen::MoveTo(int toRow, int toColumn) {
    if (cursorKnown && row == toRow && column == toColumn) return;
    std::string best = Expand(caps->cup, toRow, toColumn);
    if (cursorKnown && row == toRow) {
        std::string relative;
        const int distance = toColumn - column;
        if (distance == 1 && !caps->cuf1.empty())
            relative = caps->cuf1;
        else if (distance == -1 && !caps->cub1.empty())
            relative = caps->cub1;
        else if (distance > 0)
            relative = Expand(caps->cuf, distance);
        else
            relative = Expand(caps->cub, -distance);
        // An empty string means the terminal lacks that move, so it must not win by being
        // shortest. On a tie the absolute move stays.
        if (!relative.empty() && relative.size() < best.size()) best = relative;
    }
    out += best;
    row = toRow;
    column = toColumn;
    cursorKnown = true;
}

void Pen::SetLook(const CellLook& look) {
    // Below 8 colours both become -1, so no colour sequence is sent and looks that differ only in
    // colour count as equal.
    const int fg = caps->colours >= 8 ? look.foreground : -1;
    const int bg = caps->colours >= 8 ? look.background : -1;
    if (rendition && rendition->foreground == fg && rendition->background == bg && rendition->bold == look.bold &&
        rendition->reverse == look.reverse && rendition->underline == look.underline)
        return;
    // Attributes are only switched off all together.
    if (!rendition || (rendition->bold && !look.bold) || (rendition->reverse && !look.reverse) ||
        (rendition->underline && !look.underline)) {
        out += caps->sgr0;
        // The record must restart together with the terminal, since the lines below send only what
        // differs from it.
        rendition = Rendition{};
    }
    if (look.bold && !rendition->bold) out += caps->bold;
    if (look.reverse && !rendition->reverse) out += caps->rev;
    if (look.underline && !rendition->underline) out += caps->smul;
    if (fg >= 0 && fg != rendition->foreground) out += Expand(caps->setaf, fg);
    if (bg >= 0 && bg != rendition->background) out += Expand(caps->setab, bg);
    *rendition = Rendition{fg, bg, look.bold, look.reverse, look.underline};
}

void Pen::Write(uint8_t ch, uint8_t attr, int width) {
    SetLook(LookOf(attr, caps->colours));
    out += charset->Encode(ch);
    ++column;
    // After the last column, terminals differ on where the cursor stands. With width 80, a write
    // in column 79 forgets the position, and the next MoveTo has to use cup.
    if (column >= width) cursorKnown = false;
}

void Pen::Reset() {
    out += caps->sgr0;
    rendition = Rendition{};
}

void PaintRow(Pen& pen, int row, TermRow& shown, const std::array<Cell, kColumns>& wanted, int lastColumn,
              int width) {
    const auto want = [&](int c) {
        const Cell cell = wanted[static_cast<size_t>(c)];
        return TermCell{cell.ch == 0 ? uint8_t{' '} : cell.ch, cell.attr, true};
    };
    const auto at = [&](int c) -> const TermCell& { return shown[static_cast<size_t>(c)]; };
    // A cell that is not known equals nothing, which forces it to be painted.
    const auto same = [](const TermCell& a, const TermCell& b) { return a.known && b.known && a.ch == b.ch && a.attr == b.attr; };
    int first = -1, last = -1;
    for (int c = 0; c <= lastColumn; ++c) {
        if (!same(at(c), want(c))) {
            if (first < 0) first = c;
            last = c;
        }
    }
    if (first < 0) return;

    // Plain writing: each changed cell, with short stretches of unchanged
    // ones between them written over when that is cheaper than a move.
    Pen plain = pen;
    for (int c = first; c <= last; ++c) {
        if (same(at(c), want(c))) continue;
        if (!(plain.cursorKnown && plain.row == row && plain.column == c)) {
            Pen moved = plain;
            moved.MoveTo(row, c);
            Pen over = plain;
            // After a write in column 4 the cursor is at 5. If column 7 changes next, cells 5 and
            // 6 are written again, provided that takes fewer bytes than the move.
            const bool canWriteOver = plain.cursorKnown && plain.row == row && plain.column < c && c - plain.column <= 8;
            if (canWriteOver) {
                for (int k = plain.column; k < c; ++k) over.Write(want(k).ch, want(k).attr, width);
            }
            plain = canWriteOver && over.out.size() < moved.out.size() ? over : moved;
        }
        plain.Write(want(c).ch, want(c).attr, width);
    }

    // A field's text moved one cell right (a character inserted) or left
    // (one deleted) within [first, last]: the terminal shifts it itself.
    std::optional<Pen> shifted;
    if (!pen.caps->ich1.empty() && !pen.caps->dch1.empty() && last > first) {
        bool known = true, right = true, left = true;
        // The terminal would shift whatever it really holds, so one unknown cell rules this way
        // out.
        for (int c = first; c <= last; ++c) known = known && at(c).known;
        for (int c = first + 1; c <= last && known; ++c) {
            const TermCell w = want(c), before = want(c - 1);
            // With ABCD shown, XABC wanted keeps right true and BCDX keeps left true.
            right = right && same(w, at(c - 1));
            left = left && same(before, at(c));
        }
        if (known && (right || left)) {
            Pen e = pen;
            // Delete first, insert second: the cells after the stretch end
            // where they were, whatever the terminal puts into the gap.
            const int deleteAt = right ? last : first;
            // For ABCD to XABC in columns 10 to 13, the delete at 13 drops D and the insert at 10
            // opens the gap for X. Column 14 moves left and then back.
            const int insertAt = right ? first : last;
            e.MoveTo(row, deleteAt);
            e.out += pen.caps->dch1;
            e.MoveTo(row, insertAt);
            // Neither sequence moves the cursor, so the position held in e stays right and the
            // Write below fills the gap.
            e.out += pen.caps->ich1;
            e.Write(want(insertAt).ch, want(insertAt).attr, width);
            shifted = e;
        }
    }
    pen = shifted && shifted->out.size() < plain.out.size() ? *shifted : plain;
    // Cells outside the stretch already matched, so only these need recording, whichever way was
    // taken.
    for (int c = first; c <= last; ++c) shown[static_cast<size_t>(c)] = want(c);
}

}  // namespace vd::terminal
