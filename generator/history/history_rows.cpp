/*
 * Turns a counted HistorySeries into rows of coloured text runs: a bar chart of calls per day,
 * then two lists side by side. HistoryBulletinRows has DayChart and Lists append to one vector, in
 * that order. Both lay out their rows with a RowBuilder, which knows the width so far and so can
 * pad to a column. Widths are counted in bytes, which equal columns because CP437 has one byte for
 * a character.
 */
#include "generator/history/history_rows.h"

#include <algorithm>
#include <cstdio>

#include "generator/caller_line.h"
#include "generator/history/history_charts.h"

namespace vd {

namespace {

// The colour slots the rows are drawn in, as the last-callers bulletin
// uses them: headings as its column titles, the bars as activities done,
// names as the caller data, numbers as the statistics' values.
constexpr size_t kHeading = 2, kAxis = 3, kName = 4, kBar = 6, kLabel = 8, kNumber = 11;

constexpr char kFull = '\xDB';   // █
constexpr char kLower = '\xDC';  // ▄
constexpr char kRule = '\xC4';   // ─

constexpr size_t kChartRows = 5;          // each two steps high
constexpr size_t kScaleWidth = 5;         // the tallest bar's value and a blank
constexpr size_t kDayWidth = 2;           // a bar and a blank
constexpr size_t kRightColumn = 41;       // where the top callers begin
constexpr size_t kHourBarMost = 20;
constexpr size_t kListRows = 10;

class RowBuilder {
public:
    RowBuilder& Add(const std::string& text, size_t slot) {
        if (text.empty()) return *this;
        // Text in the slot of the run before it joins that run, so neighbouring runs differ in
        // slot.
        if (!row_.empty() && row_.back().slot == slot) row_.back().text += text;
        else row_.push_back({text, slot});
        width_ += text.size();
        return *this;
    }
    // Blanks up to column (from 1) column.
    RowBuilder& To(size_t column) {
        // At width 5, To(41) adds 35 blanks and the next text begins in column 41; a row already
        // that wide is left alone.
        if (column > width_ + 1) Add(std::string(column - 1 - width_, ' '), kLabel);
        return *this;
    }
    size_t width() const { return width_; }
    TextRow Take() {
        // No trailing blanks: a terminal's last column stays free.
        while (!row_.empty()) {
            std::string& text = row_.back().text;
            // A run of blanks only gives npos, and npos + 1 is 0: the text is emptied and the loop
            // goes on to the run before.
            text.erase(text.find_last_not_of(' ') + 1);
            if (!text.empty()) break;
            row_.pop_back();
        }
        return std::move(row_);
    }

private:
    TextRow row_;
    size_t width_ = 0;
};

std::string Right(const std::string& text, size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string Span(const HistorySeries& s) {
    const size_t days = s.perDay.size();
    if (days == 1) return "Calls on " + ShortDateOf(s.perDay.front().day);
    if (days < static_cast<size_t>(kSeriesDays) && s.start > s.anchor - std::chrono::days{kSeriesDays})
        return "Calls per day since " + ShortDateOf(s.start);
    return "Calls per day, the last " + std::to_string(days) + " days";
}

void DayChart(const HistorySeries& s, std::vector<TextRow>& rows) {
    const int64_t total = s.DayTotal();
    RowBuilder heading;
    heading.Add(Span(s), kHeading);
    const std::string count = std::to_string(total) + (total == 1 ? " call" : " calls");
    rows.push_back(heading.To(kHistoryColumns - count.size() + 1).Add(count, kNumber).Take());
    // Past this point some day has a call, so tallest is at least 1 and can be divided by.
    if (total == 0) return;

    int64_t tallest = 0;
    for (const DayCount& d : s.perDay) tallest = std::max(tallest, d.calls);
    const int64_t steps = static_cast<int64_t>(kChartRows * 2);
    std::vector<int64_t> height;
    // Heights are in half cells, 0 to 10, rounded to the nearest: with a tallest of 31, 12 calls
    // give (120 + 15) / 31 = 4, two full cells. One call would round to 0, so max lifts it to 1
    // and the day still shows.
    for (const DayCount& d : s.perDay) height.push_back(d.calls == 0 ? 0 : std::max<int64_t>(1, (d.calls * steps + tallest / 2) / tallest));
    for (size_t r = 0; r < kChartRows; ++r) {
        RowBuilder row;
        if (r == 0) row.Add(Right(std::to_string(tallest), kScaleWidth - 1), kNumber);
        row.To(kScaleWidth + 1);
        // The half cells below this row, from 8 at the top to 0 at the bottom. A height of 5 is
        // full at floors 0 and 2 and a lower half at 4.
        const auto floor = static_cast<int64_t>((kChartRows - 1 - r) * 2);
        for (int64_t h : height) {
            const char cell = h >= floor + 2 ? kFull : h == floor + 1 ? kLower : ' ';
            // The blank beside a bar in its colour, so that a row of bars
            // is one colour code, not one for every day.
            row.Add(std::string(1, cell) + " ", kBar);
        }
        rows.push_back(row.Take());
    }
    RowBuilder axis;
    axis.To(kScaleWidth + 1).Add(std::string(s.perDay.size() * kDayWidth - 1, kRule), kAxis);
    rows.push_back(axis.Take());
    RowBuilder labels;
    const std::string first = ShortDateOf(s.perDay.front().day), last = ShortDateOf(s.perDay.back().day);
    labels.To(kScaleWidth + 1).Add(first, kLabel);
    // The last day under its bar where there is room, else after the first.
    const size_t lastEnd = kScaleWidth + (s.perDay.size() - 1) * kDayWidth + 1;
    // At least one blank must stay between the labels. Two of six characters each need a lastEnd
    // of 18, which seven days reach and six, at 16, do not.
    if (s.perDay.size() > 1 && lastEnd >= kScaleWidth + first.size() + 1 + last.size())
        labels.To(lastEnd - last.size() + 1).Add(last, kLabel);
    else if (s.perDay.size() > 1)
        labels.Add(" to " + last, kLabel);
    rows.push_back(labels.Take());
}

// The busiest hours, most log-ons first, and the top callers, side by side.
void Lists(const HistorySeries& s, bool useAliases, std::vector<TextRow>& rows) {
    std::vector<size_t> hours;
    for (size_t h = 0; h < s.logonsByHour.size(); ++h)
        if (s.logonsByHour[h] > 0) hours.push_back(h);
    // Stable, so that hours with equal counts stay in the order of the day.
    std::stable_sort(hours.begin(), hours.end(), [&](size_t a, size_t b) { return s.logonsByHour[a] > s.logonsByHour[b]; });
    if (hours.size() > kListRows) hours.resize(kListRows);
    if (hours.empty() && s.topCallers.empty()) return;
    const int64_t total = s.HourTotal();
    const int64_t most = hours.empty() ? 1 : s.logonsByHour[hours.front()];

    RowBuilder heading;
    heading.Add("Busiest hours", kHeading).To(kRightColumn).Add("Most frequent callers", kHeading);
    rows.push_back(heading.Take());
    for (size_t k = 0; k < std::max(hours.size(), s.topCallers.size()); ++k) {
        RowBuilder row;
        if (k < hours.size()) {
            const size_t h = hours[k];
            char span[16];
            std::snprintf(span, sizeof span, "%02zu:00-%02zu:00", h, h + 1);
            const int64_t share = (s.logonsByHour[h] * 100 + total / 2) / total;
            // Scaled to the busiest hour, which gets 20 cells: against its 40 log-ons, 7 give (140
            // + 20) / 40 = 4. The left half is at most 11 + 5 + 1 + 20 = 37 columns, clear of
            // column 41.
            const auto bar = static_cast<size_t>(std::max<int64_t>(1, (s.logonsByHour[h] * static_cast<int64_t>(kHourBarMost) + most / 2) / most));
            row.Add(span, kLabel).Add(Right(std::to_string(share) + "%", 5), kNumber).Add(" ", kLabel).Add(std::string(bar, kFull), kBar);
        }
        if (k < s.topCallers.size()) {
            const TopCaller& caller = s.topCallers[k];
            const std::string place = Right(std::to_string(k + 1) + ".", 3) + " ";
            const std::string calls = std::to_string(caller.calls);
            // What is left beside the place, the count and a blank before the count: for 42 calls
            // 79 - 40 - 4 - 2 - 1 = 32, so the longest name ends in column 76 and the count takes
            // 78 and 79.
            const size_t nameWidth = kHistoryColumns - (kRightColumn - 1) - place.size() - calls.size() - 1;
            const std::string name = ShownText(std::string_view(useAliases ? caller.alias : caller.name).substr(0, nameWidth));
            row.To(kRightColumn).Add(place, kLabel).Add(name, kName).To(kHistoryColumns - calls.size() + 1).Add(calls, kNumber);
        }
        rows.push_back(row.Take());
    }
}

}  // namespace

std::vector<TextRow> HistoryBulletinRows(const HistorySeries& s, bool useAliases) {
    std::vector<TextRow> rows;
    DayChart(s, rows);
    // Parts the chart from the lists, and is dropped below when Lists adds nothing. With ten top
    // callers at most, 8 + 1 + 11 rows make kHistoryRows.
    rows.push_back({});
    Lists(s, useAliases, rows);
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
}

std::string PlainText(const TextRow& row) {
    std::string text;
    for (const TextRun& run : row) text += run.text;
    return text;
}

}  // namespace vd
