#include "generator/html_page.h"

#include <array>

#include "generator/bulletin_layout.h"
#include "generator/caller_line.h"
#include "generator/history/history_charts.h"
#include "generator/html_network.h"
#include "generator/html_text.h"
#include "generator/pc_colours.h"
#include "platform/cp437.h"

namespace vd {

namespace {

// WCAG's minimum for text (AA).
constexpr double kMinimumContrast = 4.5;

// A scheme's own colours: its text and muted text read at 4.5:1 or more
// on its background; lines are not text.
struct Scheme {
    Rgb background, text, muted, line;
};

// The accents are tested against each scheme on its own, so a slot may keep its colour in one and
// lose it in the other: white has a contrast of barely more than 1 on the light background and is
// replaced there, but stays on the dark one.
constexpr Scheme kLight{{0xFC, 0xFB, 0xF8}, {0x1B, 0x1D, 0x22}, {0x52, 0x56, 0x5E}, {0xD6, 0xD2, 0xCA}};
constexpr Scheme kDark{{0x11, 0x13, 0x18}, {0xE8, 0xE6, 0xE1}, {0xA3, 0xA8, 0xB1}, {0x30, 0x34, 0x3D}};

// Where each configured colour slot shows on the page, and what shows
// there instead when the slot's colour does not read on the scheme's
// background.
enum class Fallback { Text, Muted, Line };
struct Accent {
    std::string_view variable;
    // Counted from 1, while the colour array starts at 0: slot 1 is read from colours[0]. A 0 here
    // would wrap around and index far outside the array.
    size_t slot;
    Fallback fallback;
};
constexpr Accent kSquare{"--square", 12, Fallback::Text};  // the square before the board's name
constexpr std::array<Accent, 9> kAccents = {{
    {"--title", 1, Fallback::Text},      // the board's name, the day headings
    {"--heads", 2, Fallback::Text},      // column headings, captions
    {"--rules", 3, Fallback::Line},      // the rules under the headings
    {"--name", 4, Fallback::Text},       // the callers' names
    {"--not-done", 5, Fallback::Muted},  // "-" for an activity not done
    {"--done", 6, Fallback::Text},       // the tile of an activity done
    {"--key", 7, Fallback::Text},        // the tiles of the key
    {"--stat", 11, Fallback::Text},      // the numbers of the statistics
    kSquare,
}};

Rgb AccentColour(const Scheme& s, const std::array<uint8_t, 12>& colours, const Accent& a) {
    Rgb colour = kPcColours[colours[a.slot - 1] & 0x0F];
    if (ContrastRatio(colour, s.background) >= kMinimumContrast) return colour;
    return a.fallback == Fallback::Text ? s.text : a.fallback == Fallback::Muted ? s.muted : s.line;
}

std::string SchemeVariables(const Scheme& s, const std::array<uint8_t, 12>& colours) {
    std::string css = "--bg:" + CssHex(s.background) + ";--fg:" + CssHex(s.text) + ";--muted:" + CssHex(s.muted) +
                      ";--line:" + CssHex(s.line);
    for (const Accent& a : kAccents) css += ";" + std::string(a.variable) + ":" + CssHex(AccentColour(s, colours, a));
    return css;
}

// The calls table's columns: the name (a row header), the location, node
// and baud (each of which the web outputs may leave out), the activities,
// log-on and log-off. Cells carry no class, to keep 200 rows small: the
// last three are found from the row's end, the others by their place,
// which the style sheet is written for (ColumnRules). Sizes are in rem and
// em, so a reader's larger text setting enlarges everything and moves the
// phone layout to wider screens with it; below 19em (a phone with large
// text) a name gets a line of its own, as beside the times it would be a
// few letters wide. On paper the table stays a table, its head repeated on
// every sheet, in black on white: the activities done in bold, those not
// done in light grey (exactly: the browser would darken a light text on
// paper).
constexpr std::string_view kStyle = R"(*{box-sizing:border-box}
html{background:var(--bg);color:var(--fg)}
body{max-width:70rem;margin:0 auto;padding:1.5rem 1rem 3rem;font:1rem/1.5 system-ui,-apple-system,"Segoe UI",Roboto,"Noto Sans","Liberation Sans",Arial,sans-serif}
h1{margin:0;font-size:1.9rem;line-height:1.2;color:var(--title);overflow-wrap:anywhere}
h1::before{content:"";display:inline-block;width:.46em;height:.46em;margin-right:.3em;vertical-align:.1em;background:var(--square)}
header p{margin:.35rem 0 1.75rem;color:var(--muted)}
table{border-collapse:collapse}
caption,h2{margin:0;padding:0 0 .5rem;text-align:left;font-size:1.05rem;font-weight:600;color:var(--heads)}
th,td{padding:.4rem .55rem;text-align:left;vertical-align:baseline}
.calls{width:100%}
.calls thead tr{border-bottom:2px solid var(--rules)}
.calls thead th{font-size:.78rem;font-weight:600;letter-spacing:.06em;text-transform:uppercase;white-space:nowrap;color:var(--heads)}
.calls tbody tr{border-bottom:1px solid var(--line)}
.calls tbody tr:first-child{border-color:var(--rules)}
.calls th[colspan]{padding-top:1.4rem;font-weight:600;color:var(--title)}
.calls th[scope=row]{font-weight:600;color:var(--name);white-space:pre-wrap;overflow-wrap:anywhere}
.calls th small{font-size:.85em;font-weight:400;white-space:nowrap;color:var(--muted)}
.calls td{white-space:nowrap;font-variant-numeric:tabular-nums}
.calls td:nth-last-child(3),dt{font-family:ui-monospace,"DejaVu Sans Mono",Menlo,Consolas,monospace;font-size:.95em}
.calls td:nth-last-child(3){letter-spacing:.4em;color:var(--not-done)}
abbr,dt{padding:.05em .15em;border-radius:.25em;font-weight:700;color:var(--bg)}
abbr{margin:0 .25em 0 -.15em;letter-spacing:0;text-decoration:none;cursor:help;background:var(--done)}
dt{background:var(--key)}
.more{display:flex;flex-wrap:wrap;gap:2rem 4rem;margin-top:2.5rem}
.stats th{padding-left:0;font-weight:400;color:var(--muted)}
.stats td{padding-right:0;text-align:right;font-weight:600;font-variant-numeric:tabular-nums;color:var(--stat)}
.stats tr{border-bottom:1px solid var(--line)}
dl{display:grid;grid-template-columns:repeat(2,auto);gap:.35rem 2rem;margin:0}
dl div{display:flex;gap:.6rem;align-items:baseline}
dd{margin:0;color:var(--muted)}
)";

// A phone's layout: each call a block of the name and the times, then the
// location on a line of its own, then node, baud and the activities.
constexpr std::string_view kPhoneStyle = R"(body{padding:1rem .9rem 2rem}
h1{font-size:1.5rem}
.calls,.calls caption,.calls tbody{display:block}
.calls thead{position:absolute;width:1px;height:1px;overflow:hidden;clip-path:inset(50%);white-space:nowrap}
.calls tr{display:flex;flex-wrap:wrap;align-items:baseline;padding:.5rem 0}
.calls tr>*{padding:0}
.calls th[colspan]{flex:1 1 100%;padding-top:1rem}
.calls th[scope=row]{flex:1 1 0;min-width:0;margin-right:.75rem}
.calls td:nth-last-child(2){order:1}
.calls td:last-child{order:2}
.calls td:last-child::before{content:"\2013";padding:0 .2em}
.calls td:nth-last-child(3){order:6;margin-left:auto;padding-left:.75rem}
.more{gap:2rem 3rem}
.more>*{flex:1 1 15em;min-width:0}
.stats,.stats caption,.stats tbody{display:block}
.stats tr{display:flex;flex-wrap:wrap;align-items:baseline;gap:0 1rem}
.stats th{flex:1 1 auto;padding-right:0}
.stats td{margin-left:auto;padding-left:0}
dl{grid-template-columns:repeat(auto-fill,minmax(min(100%,7em),1fr));gap:.35rem 1.5rem}
)";

constexpr std::string_view kNarrowAndPrintStyle = R"(@media screen and (max-width:19em){
.calls th[scope=row]{flex-basis:100%;margin-right:0}
}
@media print{
:root{color-scheme:light;--bg:#fff;--fg:#000;--muted:#333;--line:#bbb;--title:#000;--heads:#000;--rules:#000;--name:#000;--not-done:#999;--done:#000;--key:#000;--stat:#000;--square:#000}
@page{margin:12mm 10mm}
body{max-width:none;padding:0;font-size:9pt;line-height:1.3}
h1{font-size:15pt}
h1::before{print-color-adjust:exact}
header p{margin:.2rem 0 .8rem}
th,td{padding:.12rem .4rem}
.calls thead th{font-size:7.5pt}
.calls th[colspan]{padding-top:.6rem;break-after:avoid}
.calls tr{break-inside:avoid}
.calls td:nth-last-child(3){letter-spacing:.25em;print-color-adjust:exact}
abbr,dt{padding:0;margin:0;background:none;color:#000;font-weight:700}
abbr{margin-right:.25em}
.more{margin-top:1rem;gap:1rem 3rem}
.more>*{break-inside:avoid}
}
)";

// The rules of the columns that may be left out, each for its place among
// those shown (the name is the first): the location in the muted colour,
// wrapping, on a phone a line of its own; node and baud right-aligned, on
// a phone after it as "Node 3 · 9600".
struct ColumnRules {
    std::string screen, phone;
};

ColumnRules ColumnRulesFor(const CallerColumns& shown) {
    size_t place = 1;
    auto cell = [&place](bool there) { return there ? ".calls td:nth-child(" + std::to_string(++place) + ")" : std::string(); };
    const std::string location = cell(shown.location), node = cell(shown.node), baud = cell(shown.baud);
    ColumnRules rules;
    if (shown.location) {
        rules.screen += location + "{white-space:pre-wrap;overflow-wrap:anywhere;color:var(--muted)}\n";
        rules.phone += location + "{order:3;flex:1 1 100%}\n";
    } else {
        // What follows the name and the times still starts a line.
        rules.phone += ".calls tr::before{content:\"\";order:3;flex:1 1 100%}\n";
    }
    if (shown.node || shown.baud)
        rules.screen += node + (shown.node && shown.baud ? "," : "") + baud + "{text-align:right}\n";
    if (shown.node) rules.phone += node + "{order:4}\n" + node + "::before{content:\"Node\\a0\"}\n";
    if (shown.baud) rules.phone += baud + "{order:5}\n";
    if (shown.node && shown.baud) rules.phone += baud + "::before{content:\"\\B7\";padding:0 .45em}\n";
    return rules;
}

std::string StyleSheet(const std::array<uint8_t, 12>& colours, const CallerColumns& columns) {
    const ColumnRules rules = ColumnRulesFor(columns);
    return ":root{color-scheme:light dark;" + SchemeVariables(kLight, colours) + "}\n@media (prefers-color-scheme:dark){:root{" +
           SchemeVariables(kDark, colours) + "}}\n" + std::string(kStyle) + rules.screen +
           "@media screen and (max-width:48em){\n" + std::string(kPhoneStyle) + rules.phone + "}\n" +
           std::string(kNarrowAndPrintStyle);
}

// The square of the heading as the tab's icon, in each scheme's colour.
std::string IconSvg(const std::array<uint8_t, 12>& colours) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 16 16\"><style>rect{fill:" +
           CssHex(AccentColour(kLight, colours, kSquare)) + "}@media (prefers-color-scheme:dark){rect{fill:" +
           CssHex(AccentColour(kDark, colours, kSquare)) + "}}</style><rect x=\"2\" y=\"2\" width=\"12\" height=\"12\"/></svg>";
}

// For text out of the BBS records. It is converted before it is escaped, because AppendHtmlText
// takes UTF-8; text that is UTF-8 already, such as the page title, must not come through here.
void AppendCp437(std::string& out, std::string_view cp437) { AppendHtmlText(out, Cp437ToUtf8(cp437)); }

// The first argument is the machine-readable form, the second what the reader sees. Both go in
// unescaped, so they must hold no markup characters.
std::string Time(const std::string& datetime, const std::string& shown) {
    return "<time datetime=\"" + datetime + "\">" + shown + "</time>";
}

// The position of a letter, not the letter itself, selects the activity's name: a letter in the
// third place gets ActivityName(2). A dash stays bare text and takes the cell's not-done colour,
// while the abbr element gets the done background.
void AppendActivities(std::string& out, std::string_view letters) {
    for (size_t bit = 0; bit < letters.size(); ++bit) {
        if (letters[bit] == '-') out += '-';
        else out += "<abbr title=\"" + ActivityName(bit) + "\">" + letters[bit] + "</abbr>";
    }
}

void AppendCaller(std::string& out, const ListedCall& call, const CallerColumns& columns) {
    CallerCells cells = BuildCallerCells(call.record, columns.useAliases);
    out += "<tr><th scope=\"row\">";
    AppendCp437(out, cells.name);
    // A line that rolls up calls (--collapse) says how many.
    if (call.calls > 1) out += " <small>" + std::to_string(call.calls) + " calls</small>";
    out += "</th>";
    if (columns.location) {
        out += "<td>";
        AppendCp437(out, cells.location);
        out += "</td>";
    }
    if (columns.node) out += "<td>" + cells.node + "</td>";
    if (columns.baud) out += "<td>" + cells.baud + "</td>";
    out += "<td>";
    AppendActivities(out, cells.activity);
    out += "</td><td>" + cells.logon + "</td><td>" + cells.logoff + "</td></tr>\n";
}

// A day's heading: its date, after "Today" or "Yesterday" where that is
// true when the page is made.
std::string DayHeading(const LocalTime& date, const LocalTime& now, size_t columns) {
    const char* word = SameDate(date, now) ? "Today, " : SameDate(date, DayBefore(now)) ? "Yesterday, " : "";
    return "<tbody>\n<tr><th scope=\"rowgroup\" colspan=\"" + std::to_string(columns) + "\">" + word +
           Time(IsoDate(date), LongDate(date)) + "</th></tr>\n";
}

std::string CallsTable(const WebData& d) {
    const std::vector<ListedCall>& calls = d.callers.calls;
    if (calls.empty()) return "<p>No calls to list.</p>\n";
    const CallerColumns& shown = d.columns;
    std::string out = "<table class=\"calls\">\n<caption>Last callers, newest first</caption>\n<thead><tr>";
    size_t columns = 0;
    for (const auto& [heading, there] : {std::pair{"Name", true}, std::pair{"Location", shown.location}, std::pair{"Node", shown.node},
                                         std::pair{"Baud", shown.baud}, std::pair{"Did what", true}, std::pair{"Log on", true},
                                         std::pair{"Log off", true}}) {
        if (!there) continue;
        out += std::string("<th scope=\"col\">") + heading + "</th>";
        ++columns;
    }
    out += "</tr></thead>\n";
    out.reserve(out.size() + calls.size() * 400);
    for (size_t i = 0; i < calls.size(); ++i) {
        const ListedCall& call = calls[i];
        if (i == 0 || call.day != calls[i - 1].day) {
            if (i > 0) out += "</tbody>\n";
            out += DayHeading(call.day == CallDay::Today ? d.times.today : d.times.yesterday, d.now, columns);
        }
        AppendCaller(out, call, shown);
    }
    return out + "</tbody>\n</table>\n";
}

std::string StatisticsTable(const WebData& d) {
    std::string out = "<table class=\"stats\">\n<caption>Statistics</caption>\n<tbody>\n";
    auto row = [&out](std::string_view label, int32_t value) {
        while (label.ends_with(' ')) label.remove_suffix(1);
        out += "<tr><th scope=\"row\">" + std::string(label) + "</th><td>" + std::to_string(value) + "</td></tr>\n";
    };
    for (const StatsRow& r : d.callers.bulletin.statistics) {
        row(r.leftLabel, r.left);
        row(r.rightLabel, r.right);
    }
    return out + "</tbody>\n</table>\n";
}

// Legend entries and activity names share one index, the same one AppendActivities uses, so both
// tables must keep the same order or the key would explain the wrong letter.
std::string Key() {
    std::string out = "<section aria-labelledby=\"key\">\n<h2 id=\"key\">Did what</h2>\n<dl>\n";
    for (size_t bit = 0; bit < kLegendEntries.size(); ++bit)
        out += std::string("<div><dt>") + kLegendEntries[bit].key + "</dt><dd>" + ActivityName(bit) + "</dd></div>\n";
    return out + "</dl>\n</section>\n";
}

// The board's history under the statistics, where the run keeps one that
// holds calls, with the rules of its charts.
std::string HistoryPart(const WebData& d) { return d.history ? HistorySectionHtml(*d.history, d.columns.useAliases) : ""; }
std::string_view HistoryStyle(const WebData& d) { return d.history ? HistoryChartsStyle() : ""; }

}  // namespace

std::string ComposeHtmlPage(const WebData& d) {
    const std::array<uint8_t, 12>& colours = d.callers.bulletin.colours;
    // What a search engine shows under the page's title.
    const std::string description =
        std::string(d.title) + ": who called today and yesterday, what each caller did, and the board's statistics.";
    std::string style = StyleSheet(colours, d.columns);
    if (d.network) style += NetworkStyle();
    style += HistoryStyle(d);
    std::string page = HtmlPageStart({d.title, description, "light dark", style, IconSvg(colours)});
    page += "<header>\n<h1>";
    AppendHtmlText(page, d.title);
    const LocalTime& updated = d.times.updated;
    page += "</h1>\n<p>Updated " +
            Time(IsoDateTime(updated), LongDate(updated) + " at " + ClockTime(updated) + " " + UtcOffsetText(updated)) +
            "</p>\n</header>\n<main>\n";
    page += CallsTable(d);
    page += "<div class=\"more\">\n" + StatisticsTable(d) + Key() + "</div>\n";
    page += HistoryPart(d);
    if (d.network) page += NetworkSection(*d.network);
    page += "</main>\n</body>\n</html>\n";
    return page;
}

}  // namespace vd
