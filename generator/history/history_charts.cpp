/*
 * Renders a HistorySeries as one HTML section of figures. HistorySectionHtml has Summarise write
 * the sentences, turns the day, month and hour counts into Bars, and hands these to BarFigure,
 * which joins caption, drawing and table; the top callers have a figure of their own. Words travel
 * as plain UTF-8 and are escaped where they enter the markup, except Bar::header, which arrives as
 * finished HTML. The series must hold at least one day and one month, because their first entries
 * are read without a check.
 */
#include "generator/history/history_charts.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "generator/html_text.h"
#include "platform/cp437.h"

namespace vd {

namespace {

// Indexed by the month's number less one. The short forms are the first three letters, so these
// names must stay plain ASCII with at least three.
constexpr std::array<const char*, 12> kMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                                                     "July",    "August",   "September", "October", "November", "December"};

// Where the bars are drawn: each bar a column of the drawing's grid, its
// height a share of the tallest.
constexpr int kBarSlot = 10, kBarWidth = 8, kPlotHeight = 100;

// " " between a number and its unit, kept together.
constexpr const char* kNoBreak = "\u00A0";

// 12,345
std::string Count(int64_t n) {
    // A comma goes in wherever a multiple of three digits is still to come: in 12345 that is
    // before the 3. The test for a minus sign keeps -123 from becoming "-,123".
    const std::string digits = std::to_string(n);
    std::string out;
    for (size_t k = 0; k < digits.size(); ++k) {
        if (k > 0 && digits[k - 1] != '-' && (digits.size() - k) % 3 == 0) out += ',';
        out += digits[k];
    }
    return out;
}

std::string Counted(int64_t n, const char* one, const char* many) { return Count(n) + " " + (n == 1 ? one : many); }

std::string Utf8(std::string_view cp437) { return Cp437ToUtf8(cp437); }

std::string Escaped(std::string_view utf8) {
    std::string out;
    AppendHtmlText(out, utf8);
    return out;
}

// The result is converted but not escaped: Summarise needs it as plain text, and TopCallersFigure
// escapes it for the table.
std::string ShownName(const TopCaller& caller, bool useAliases) {
    return Utf8(useAliases ? caller.alias : caller.name);
}

// Also takes 24, which the callers pass as the end of the last hour, so 23 is followed by "24:00"
// and not by "00:00".
std::string Hour(size_t hour) {
    char text[8];
    std::snprintf(text, sizeof text, "%02zu:00", hour);
    return text;
}

// The whole must be above zero; Summarise asks only when there are calls. For 1 of 8 this is (200
// + 8) / 16 = 13, from 12.5.
std::string Percent(int64_t part, int64_t whole) {
    // Rounded half up in whole numbers: vardo needs no maths library for it.
    return std::to_string((200 * part + whole) / (2 * whole)) + kNoBreak + "%";
}

// From 10 up the decimal is dropped: 3.5 stays "3.5", while 12.4 becomes "12".
std::string PerDay(double average) {
    char text[32];
    std::snprintf(text, sizeof text, average >= 10 ? "%.0f" : "%.1f", average);
    return text;
}

// "in the last 30 days", or since when the history holds them, or "on"
// its only day.
std::string DaysSpan(const HistorySeries& s, size_t days) {
    if (days == 1) return "on " + LongDateOf(s.anchor);
    // A span of 5 days ending on 30 June begins on 26 June. A history that starts on the 26th or
    // later is past the 25th, so the sentence names its start; one that starts on the 25th or
    // earlier fills the span and gets "in the last 5 days".
    if (s.start > s.anchor - std::chrono::days{days})
        return "in the " + Counted(static_cast<int64_t>(days), "day", "days") + " since " + LongDateOf(s.start);
    return "in the last " + Counted(static_cast<int64_t>(days), "day", "days");
}

std::string MonthsSpan(const HistorySeries& s) {
    if (s.perMonth.size() == 1) return "in " + MonthName(s.perMonth.front().month);
    return "in the last " + Counted(static_cast<int64_t>(s.perMonth.size()), "month", "months");
}

// The member pointer picks the count to compare, so days and months share one search. The list
// must not be empty, since the result is dereferenced; Summarise calls this after ruling out a
// zero total and a single bucket.
template <typename Bucket>
const Bucket& Busiest(const std::vector<Bucket>& buckets, int64_t Bucket::*count) {
    // The first of the busiest, so the sentence names the same one each run.
    return *std::max_element(buckets.begin(), buckets.end(), [&](const Bucket& a, const Bucket& b) { return a.*count < b.*count; });
}

// One bar of a chart: its value and the words of its tooltip and table row.
struct Bar {
    int64_t value;
    std::string label;   // for the tooltip and the table: "Monday 3 June 2024"
    std::string header;  // the table's row header, as HTML
};

// Coordinates are in units of the grid, 10 to a bar and 100 high, whatever the size on the page:
// with preserveAspectRatio off, the style sheet can stretch the drawing to its column.
std::string Svg(const std::vector<Bar>& bars) {
    // Starting from 1 keeps the divisor below positive whatever the values are.
    int64_t tallest = 1;
    for (const Bar& bar : bars) tallest = std::max(tallest, bar.value);
    std::string svg = "<svg viewBox=\"0 0 " + std::to_string(bars.size() * kBarSlot) + " " + std::to_string(kPlotHeight) +
                      "\" preserveAspectRatio=\"none\" focusable=\"false\">";
    for (size_t k = 0; k < bars.size(); ++k) {
        // An empty bucket draws nothing but keeps its slot, because each x comes from the position
        // k and not from the number of bars drawn.
        if (bars[k].value <= 0) continue;
        // A bar is never shorter than a line, so a day of one call shows.
        const auto height = std::max<int64_t>(2, (bars[k].value * kPlotHeight + tallest / 2) / tallest);
        // SVG counts y downwards, so a bar starts at 100 less its height to stand on the base
        // line. With a tallest of 40, a value of 10 gives (1000 + 20) / 40 = 25, drawn from y 75;
        // a value of 1 beside 200 gives 1 and is raised to 2. The fourth bar has x = 30 + 1, half
        // the gap on either side.
        svg += "<rect x=\"" + std::to_string(k * kBarSlot + (kBarSlot - kBarWidth) / 2) + "\" y=\"" +
               std::to_string(kPlotHeight - height) + "\" width=\"" + std::to_string(kBarWidth) + "\" height=\"" +
               std::to_string(height) + "\"><title>" + Escaped(bars[k].label) + ": " + Count(bars[k].value) + "</title></rect>";
    }
    return svg + "</svg>";
}

// The class name "numbers" ties the block to the rule in kStyle that takes it off the screen;
// renaming one without the other would show the table.
std::string Table(const std::string& caption, const std::string& what, const std::string& unit, const std::vector<Bar>& bars) {
    // Kept for screen readers, off the screen: a table takes no width of
    // 1 pixel itself, so a block around it does.
    std::string out = "<div class=\"numbers\"><table>\n<caption>" + Escaped(caption) + "</caption>\n<thead><tr><th scope=\"col\">" +
                      Escaped(what) + "</th><th scope=\"col\">" + Escaped(unit) + "</th></tr></thead>\n<tbody>\n";
    // The header goes in as it is, so whoever fills a Bar must have escaped it.
    for (const Bar& bar : bars) out += "<tr><th scope=\"row\">" + bar.header + "</th><td>" + Count(bar.value) + "</td></tr>\n";
    return out + "</tbody>\n</table></div>\n";
}

// The id is given only where something refers to the heading, as the top callers' table does. It
// is written unescaped and has to be a plain literal.
std::string Caption(const std::string& title, const std::string& summary, const std::string& id = "") {
    const std::string heading = id.empty() ? "<h3>" : "<h3 id=\"" + id + "\">";
    return "<figcaption>" + heading + Escaped(title) + "</h3><p>" + Escaped(summary) + "</p></figcaption>\n";
}

// A figure of vertical bars with labels under the first and last (and
// any between), or only its sentence and table where a drawing would say
// nothing more.
std::string BarFigure(const std::string& title, const std::string& summary, const std::vector<Bar>& bars,
                      const std::vector<std::string>& axis, const std::string& what, const std::string& unit) {
    int64_t total = 0;
    for (const Bar& bar : bars) total += bar.value;
    std::string out = "<figure>\n" + Caption(title, summary);
    // Without a call the sentence has said everything, and a table of zeros would only be read
    // aloud for nothing.
    if (total == 0) return out + "</figure>\n";
    // A single bar gets no drawing, but its table still follows.
    if (bars.size() > 1) {
        // The drawing and its axis are hidden from screen readers because the table carries the
        // same numbers.
        out += "<div class=\"plot\" aria-hidden=\"true\">" + Svg(bars) + "\n<div class=\"axis\">";
        for (const std::string& label : axis) out += "<span>" + Escaped(label) + "</span>";
        out += "</div>\n</div>\n";
    }
    return out + Table(title, what, unit, bars) + "</figure>\n";
}

std::string DateHeader(CallDate day) {
    return "<time datetime=\"" + DateText(day) + "\">" + Escaped(LongDateOf(day)) + "</time>";
}

// The datetime attribute takes year and month alone, as in 2024-06.
std::string MonthHeader(CallMonth month) {
    char iso[16];
    std::snprintf(iso, sizeof iso, "%04d-%02u", static_cast<int>(month.year()), static_cast<unsigned>(month.month()));
    return "<time datetime=\"" + std::string(iso) + "\">" + Escaped(MonthName(month)) + "</time>";
}

// The table is the figure's only content: the figure's heading names it,
// where a caption of its own would say the same twice.
std::string TopCallersFigure(const HistorySeries& s, bool useAliases, const std::string& summary) {
    const std::string title = "Most frequent callers";
    std::string out = "<figure>\n" + Caption(title, summary, "history-top");
    if (s.topCallers.empty()) return out + "</figure>\n";
    // The list must come with the most frequent caller first: the bars are measured against this
    // entry, and Summarise names it in the sentence.
    const int64_t most = s.topCallers.front().calls;
    out += "<table class=\"top\" aria-labelledby=\"history-top\">\n"
           "<thead><tr><th scope=\"col\">Caller</th><th scope=\"col\">Calls</th></tr></thead>\n<tbody>\n";
    for (const TopCaller& caller : s.topCallers) {
        // The width is a rounded percentage of the first caller's calls: 10 beside 40 gives 25. A
        // caller with 1 beside 300 would round to 0 and is given 1, so that a bar remains.
        const auto width = std::max<int64_t>(1, (caller.calls * 100 + most / 2) / most);
        out += "<tr><th scope=\"row\">" + Escaped(ShownName(caller, useAliases)) +
               "</th><td><span class=\"bar\"><svg viewBox=\"0 0 100 10\" preserveAspectRatio=\"none\" focusable=\"false\""
               " aria-hidden=\"true\"><rect width=\"" + std::to_string(width) + "\" height=\"10\"/></svg>" + Count(caller.calls) +
               "</span></td></tr>\n";
    }
    return out + "</tbody>\n</table>\n</figure>\n";
}

// Bars take the page's --stat and fall back to the text colour. The figure is positioned so that
// its hidden table is placed against it and not against the page. The axis spreads its labels to
// both ends, which puts the first and last under the outer bars.
constexpr std::string_view kStyle = R"(.history{margin-top:2.5rem;overflow-wrap:anywhere;--bar:var(--stat,currentColor)}
.history .charts{display:grid;grid-template-columns:repeat(auto-fit,minmax(min(100%,22rem),1fr));gap:2rem 3rem}
.history figure{position:relative;margin:0;min-width:0}
.history h3{margin:0;font-size:1rem;font-weight:600;color:var(--heads)}
.history figcaption p{margin:.25rem 0 .75rem;color:var(--muted)}
.history svg{display:block;fill:var(--bar)}
.history .plot svg{width:100%;height:6rem;border-bottom:1px solid var(--muted)}
.history .axis{display:flex;flex-wrap:wrap;justify-content:space-between;gap:0 .75rem;padding-top:.2rem;font-size:.85rem;color:var(--muted);font-variant-numeric:tabular-nums}
.history .numbers{position:absolute;width:1px;height:1px;overflow:hidden;clip-path:inset(50%);white-space:nowrap}
.history .top{width:100%}
.history .top tr{border-bottom:1px solid var(--line)}
.history .top tr>:first-child{padding-left:0}
.history .top th[scope=row]{font-weight:600;color:var(--name,inherit)}
.history .top td{width:40%;padding-right:0}
.history .top .bar{display:flex;align-items:center;gap:.5rem;font-variant-numeric:tabular-nums;color:var(--stat)}
.history .top .bar svg{flex:1 1 0;width:0;min-width:1rem;height:.75rem}
)";

}  // namespace

std::string LongDateOf(CallDate day) {
    // Starts on Sunday because c_encoding() counts from Sunday as 0; 3 June 2024 gives 1, Monday.
    static constexpr std::array<const char*, 7> kWeekdays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                             "Thursday", "Friday", "Saturday"};
    const std::chrono::year_month_day date{day};
    return std::string(kWeekdays[std::chrono::weekday{day}.c_encoding()]) + " " +
           std::to_string(static_cast<unsigned>(date.day())) + " " + kMonthNames[static_cast<unsigned>(date.month()) - 1] +
           " " + std::to_string(static_cast<int>(date.year()));
}

std::string MonthName(CallMonth month) {
    return std::string(kMonthNames[static_cast<unsigned>(month.month()) - 1]) + " " + std::to_string(static_cast<int>(month.year()));
}

std::string ShortMonthName(CallMonth month) {
    return std::string(kMonthNames[static_cast<unsigned>(month.month()) - 1]).substr(0, 3) + " " +
           std::to_string(static_cast<int>(month.year()));
}

std::string ShortDateOf(CallDate day) {
    const std::chrono::year_month_day date{day};
    return std::to_string(static_cast<unsigned>(date.day())) + " " +
           std::string(kMonthNames[static_cast<unsigned>(date.month()) - 1]).substr(0, 3);
}

// Each sentence has a wording for no calls, and that case is tested first, so the average, the
// share and the busiest bucket are worked out only from a total that is not zero. A lone day or
// month is named outright, since "busiest" would mean nothing there.
HistorySummaries Summarise(const HistorySeries& s, bool useAliases) {
    HistorySummaries out;
    const int64_t days = s.DayTotal();
    // Used again for the top callers, whose counts must therefore cover the same days as perDay.
    const std::string daySpan = DaysSpan(s, s.perDay.size());
    if (days == 0) {
        out.perDay = "No calls " + daySpan + ".";
    } else if (s.perDay.size() == 1) {
        out.perDay = Counted(days, "call", "calls") + " on " + LongDateOf(s.perDay.front().day) + ".";
    } else {
        const DayCount& busiest = Busiest(s.perDay, &DayCount::calls);
        // The average runs over every day in the list, quiet ones included: 45 calls in 30 days
        // are 1.5 a day.
        out.perDay = Counted(days, "call", "calls") + " " + daySpan + ", " +
                     PerDay(static_cast<double>(days) / static_cast<double>(s.perDay.size())) +
                     " a day; the busiest day was " + LongDateOf(busiest.day) + " with " + Count(busiest.calls) + ".";
    }

    const int64_t months = s.MonthTotal();
    if (months == 0) {
        out.perMonth = "No calls " + MonthsSpan(s) + ".";
    } else if (s.perMonth.size() == 1) {
        out.perMonth = Counted(months, "call", "calls") + " in " + MonthName(s.perMonth.front().month) + ".";
    } else {
        const MonthCount& busiest = Busiest(s.perMonth, &MonthCount::count);
        out.perMonth = Counted(months, "call", "calls") + " " + MonthsSpan(s) + "; the busiest month was " +
                       MonthName(busiest.month) + " with " + Count(busiest.count) + ".";
    }

    const int64_t hours = s.HourTotal();
    // The hours are counted over a number of days of their own, so their span can differ from that
    // of the days' chart.
    const std::string hourSpan = DaysSpan(s, static_cast<size_t>(s.hourDays));
    if (hours == 0) {
        out.byHour = "No calls " + hourSpan + ".";
    } else {
        // The position in the array is the hour itself. On a tie the earliest hour wins, so the
        // sentence stays the same from run to run.
        const auto busiest = static_cast<size_t>(std::max_element(s.logonsByHour.begin(), s.logonsByHour.end()) - s.logonsByHour.begin());
        out.byHour = "Busiest hour " + Hour(busiest) + "\u2013" + Hour(busiest + 1) + ", " +
                     Percent(s.logonsByHour[busiest], hours) + " of the " + Counted(hours, "call", "calls") + " " + hourSpan + ".";
    }

    if (s.topCallers.empty()) {
        out.topCallers = "No calls " + daySpan + ".";
    } else {
        const TopCaller& top = s.topCallers.front();
        out.topCallers = ShownName(top, useAliases) + " called most often " + daySpan + ": " +
                         Counted(top.calls, "time", "times") + ".";
    }

    // MonthsSpan takes its length from perMonth, so newUsers has to cover the same months for this
    // sentence to be true.
    const int64_t newUsers = s.NewUserTotal();
    if (newUsers == 0) {
        out.newUsers = "No new users " + MonthsSpan(s) + ".";
    } else if (s.newUsers.size() == 1) {
        out.newUsers = Counted(newUsers, "new user", "new users") + " in " + MonthName(s.newUsers.front().month) + ".";
    } else {
        const MonthCount& busiest = Busiest(s.newUsers, &MonthCount::count);
        out.newUsers = Counted(newUsers, "new user", "new users") + " " + MonthsSpan(s) + ", the most in " +
                       MonthName(busiest.month) + " (" + Count(busiest.count) + ").";
    }
    return out;
}

// The ids "history" and "history-top" are fixed, so a page can hold this section only once.
std::string HistorySectionHtml(const HistorySeries& s, bool useAliases) {
    const HistorySummaries summary = Summarise(s, useAliases);
    std::string out = "<section class=\"history\" aria-labelledby=\"history\">\n<h2 id=\"history\">History</h2>\n<div class=\"charts\">\n";

    std::vector<Bar> days;
    for (const DayCount& d : s.perDay) days.push_back({d.calls, LongDateOf(d.day), DateHeader(d.day)});
    std::vector<std::string> dayAxis = {ShortDateOf(s.perDay.front().day)};
    // A single day would otherwise have the same label at both ends.
    if (s.perDay.size() > 1) dayAxis.push_back(ShortDateOf(s.perDay.back().day));
    out += BarFigure("Calls per day", summary.perDay, days, dayAxis, "Day", "Calls");

    std::vector<Bar> months, newUsers;
    for (const MonthCount& m : s.perMonth) months.push_back({m.count, MonthName(m.month), MonthHeader(m.month)});
    for (const MonthCount& m : s.newUsers) newUsers.push_back({m.count, MonthName(m.month), MonthHeader(m.month)});
    std::vector<std::string> monthAxis = {ShortMonthName(s.perMonth.front().month)};
    if (s.perMonth.size() > 1) monthAxis.push_back(ShortMonthName(s.perMonth.back().month));
    out += BarFigure("Calls per month", summary.perMonth, months, monthAxis, "Month", "Calls");

    std::vector<Bar> hours;
    for (size_t h = 0; h < s.logonsByHour.size(); ++h) {
        const std::string span = Hour(h) + "\u2013" + Hour(h + 1);
        hours.push_back({s.logonsByHour[h], span, Escaped(span)});
    }
    // These labels mark edges of the day and not bars, so there are three of them however many
    // bars are drawn.
    out += BarFigure("Busiest hours", summary.byHour, hours, {"00:00", "12:00", "24:00"}, "Hour", "Log-ons");

    out += TopCallersFigure(s, useAliases, summary.topCallers);
    // Shares the axis of the calls per month, which fits only while both lists begin and end with
    // the same months.
    out += BarFigure("New users per month", summary.newUsers, newUsers, monthAxis, "Month", "New users");
    return out + "</div>\n</section>\n";
}

// The view is of a constant in the program itself, so it stays valid for the whole run.
std::string_view HistoryChartsStyle() { return kStyle; }

}  // namespace vd
