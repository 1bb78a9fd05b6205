#pragma once

// The History section of the web page: the series as charts of inline SVG
// drawn by the program (no script, nothing fetched), each a figure with a
// title, a sentence saying what it shows ("Busiest hour 20:00–21:00, 14 %
// of the calls ...") and its numbers in a table for screen readers (the
// top callers' table is the chart itself, read aloud as it is).
//
// The drawings hold no text: every label is HTML, so it follows the
// reader's text size; the drawings stretch to their column and never make
// the page wider than the screen. Bars take the page's colour for numbers
// (--stat, which reads at 4.5:1 on either scheme's background), so they
// stand out at 3:1 or more in both schemes. A series of a single day or
// month is said in words, without a drawing of one bar; a series without a
// call is only a sentence.

#include <string>

#include "generator/history/history_series.h"

namespace vd {

// The sentences the charts open with, in order: per day, per month, by
// hour, top callers, new users (UTF-8, plain text).
struct HistorySummaries {
    std::string perDay, perMonth, byHour, topCallers, newUsers;
};
HistorySummaries Summarise(const HistorySeries& series, bool useAliases);

// <section> with its heading and the five figures; useAliases names the
// top callers by alias, as -A does.
std::string HistorySectionHtml(const HistorySeries& series, bool useAliases);

// The rules the section needs, for the page's one style sheet. They use
// the page's colour variables (--fg, --muted, --heads, --stat).
std::string_view HistoryChartsStyle();

// "Monday 3 June 2024", "June 2024", "Jun 2024", "3 Jun"
std::string LongDateOf(CallDate day);
std::string MonthName(CallMonth month);
std::string ShortMonthName(CallMonth month);
std::string ShortDateOf(CallDate day);

}  // namespace vd
