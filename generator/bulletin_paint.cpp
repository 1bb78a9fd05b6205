/*
 * Draws a bulletin model through whichever painter it is given, so that every form shares one
 * order: title, table, legend, statistics, prompt. The walk decides the text, colour slots and
 * positions, and the painter decides the bytes. The walk also remembers the last slot set, which
 * lets a row omit a colour code already in force.
 */
#include "generator/bulletin_paint.h"

#include <string>

namespace vd {

namespace {

// One drawing of a model. The colour in force is followed, so that a row
// which begins in it writes no code there; within a row every cell writes
// its own, equal or not.
class Walk {
public:
    Walk(const BulletinModel& model, BulletinPainter& painter) : m_(model), p_(painter) {}

    void TitleLine(TitleLook look) {
        p_.ClearScreen();
        p_.Skip(kTitleIndent);
        if (look == TitleLook::Ansi) p_.Text(" ");
        Colour(12);
        p_.Text(std::string(1, kSquareChar));
        std::string_view title = m_.title;
        // AVATAR draws the title's leading blank in slot 12, before the change to slot 1. This
        // needs a title of at least one character.
        if (look == TitleLook::Avatar) {
            p_.Text(title.substr(0, 1));
            title.remove_prefix(1);
        }
        Colour(1);
        p_.Text(title);
        Colour(12);
        p_.Text(std::string(1, kSquareChar));
        p_.EndRow();
    }

    void Table() {
        if (!m_.columnTitles.empty()) {
            Colour(2);
            p_.Text(m_.columnTitles);
            p_.EndRow();
        }
        if (m_.rules) {
            Rule();
            // Set before the row ends, so a first row starting in this slot needs no code. Without
            // rules that row writes its own.
            Colour(kRowSlot);
            p_.EndRow();
        }
        for (const BulletinRow& row : m_.rows) Row(row);
        if (m_.rules) {
            Rule();
            p_.EndRow();
        }
    }

    void Legend() {
        p_.Text("  ");
        for (const LegendEntry& entry : m_.legend) {
            Colour(7);
            p_.Text(std::string(1, entry.key));
            Colour(8);
            p_.Text(entry.rest);
        }
        p_.EndRow();
    }

    void Statistics() {
        for (const StatsRow& row : m_.statistics) {
            p_.Skip(kStatsIndent);
            Colour(9);
            p_.Text(row.leftLabel);
            Value(row.left);
            p_.Skip(StatsGap(row.left));
            Colour(9);
            p_.Text(row.rightLabel);
            Value(row.right);
            p_.EndRow();
        }
    }

    void Prompt() {
        Colour(1);
        p_.Text(std::string(kClosingPrompt) + kCtrlA);
    }

private:
    // Every colour change has to pass through here: a direct call to the painter would leave
    // inForce_ stale, and Row could then omit a code it needs.
    void Colour(size_t slot) {
        p_.Colour(slot);
        inForce_ = slot;
    }
    void Row(const BulletinRow& row) {
        for (size_t i = 0; i < row.size(); ++i) {
            const BulletinCell& cell = row[i];
            if (i > 0 || cell.slot != inForce_) Colour(cell.slot);
            // A run is drawn from its first character and its length, so an empty one must go to
            // Text instead, as it has no first character.
            if (cell.run && !cell.text.empty()) p_.Run(cell.text.front(), cell.text.size());
            else p_.Text(cell.text);
        }
        p_.EndRow();
    }
    void Rule() {
        Colour(3);
        p_.Run(kRuleChar, kRuleLength);
    }
    void Value(int32_t value) {
        Colour(10);
        p_.Text("(");
        Colour(11);
        p_.Text(std::to_string(value));
        Colour(10);
        p_.Text(")");
    }

    const BulletinModel& m_;
    BulletinPainter& p_;
    // Slots count from 1, so 0 matches no cell.
    size_t inForce_ = 0;  // none yet
};

}  // namespace

// Pads the left value to 13 columns so the right labels line up: 123 takes 3 and leaves 10. The
// longest value, -2147483648, takes 11 and leaves 2, so the subtraction can't wrap.
size_t StatsGap(int32_t leftValue) { return 13 - std::to_string(leftValue).size(); }

void PaintBulletin(const BulletinModel& model, BulletinPainter& painter, TitleLook title, Closing closing) {
    Walk walk(model, painter);
    walk.TitleLine(title);
    painter.EndRow();
    walk.Table();
    if (!model.legend.empty()) walk.Legend();
    if (!model.statistics.empty()) {
        painter.EndRow();
        walk.Statistics();
    }
    if (closing == Closing::Prompt) {
        painter.EndRow();
        walk.Prompt();
    }
}

}  // namespace vd
