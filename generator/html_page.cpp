#include "generator/html_page.h"

#include <array>

#include "generator/bulletin_layout.h"
#include "generator/caller_line.h"
#include "generator/history/history_charts.h"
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

constexpr Scheme kLight{{0xFC, 0xFB, 0xF8}, {0x1B, 0x1D, 0x22}, {0x52, 0x56, 0x5E}, {0xD6, 0xD2, 0xCA}};
constexpr Scheme kDark{{0x11, 0x13, 0x18}, {0xE8, 0xE6, 0xE1}, {0xA3, 0xA8, 0xB1}, {0x30, 0x34, 0x3D}};

// Where each configured colour slot shows on the page, and what shows
// there instead when the slot's colour does not read on the scheme's
// background.
enum class Fallback { Text, Muted, Line };
struct Accent {
    std::string_view variable;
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

// Column n of the calls table: 1 name, 2 location, 3 node, 4 baud, 5 the
// activities, 6 log-on, 7 log-off. Cells carry no class, to keep 200 rows
// small. Sizes are in rem and em, so a reader's larger text setting
// enlarges everything and moves the phone layout to wider screens with it;
// below 19em (a phone with large text) a name gets a line of its own, as
// beside the times it would be a few letters wide. On paper the table
// stays a table, its head repeated on every sheet, in black on white: the
// activities done in bold, those not done in light grey (exactly: the
// browser would darken a light text on paper).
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
.calls th[colspan] time{font-weight:400;color:var(--muted)}
.calls th[scope=row]{font-weight:600;color:var(--name)}
.calls th[scope=row],.calls td:nth-child(2){white-space:pre-wrap;overflow-wrap:anywhere}
.calls td:nth-child(2){color:var(--muted)}
.calls td:nth-child(n+3){white-space:nowrap;font-variant-numeric:tabular-nums}
.calls td:nth-child(3),.calls td:nth-child(4){text-align:right}
.calls td:nth-child(5),dt{font-family:ui-monospace,"DejaVu Sans Mono",Menlo,Consolas,monospace;font-size:.95em}
.calls td:nth-child(5){letter-spacing:.4em;color:var(--not-done)}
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
@media screen and (max-width:48em){
body{padding:1rem .9rem 2rem}
h1{font-size:1.5rem}
.calls,.calls caption,.calls tbody{display:block}
.calls thead{position:absolute;width:1px;height:1px;overflow:hidden;clip-path:inset(50%);white-space:nowrap}
.calls tr{display:flex;flex-wrap:wrap;align-items:baseline;padding:.5rem 0}
.calls tr>*{padding:0}
.calls th[colspan]{flex:1 1 100%;padding-top:1rem}
.calls th[scope=row]{flex:1 1 0;min-width:0;margin-right:.75rem}
.calls td:nth-child(6){order:1}
.calls td:nth-child(7){order:2}
.calls td:nth-child(7)::before{content:"\2013";padding:0 .2em}
.calls td:nth-child(2){order:3;flex:1 1 100%}
.calls td:nth-child(3){order:4}
.calls td:nth-child(3)::before{content:"Node\a0"}
.calls td:nth-child(4){order:5}
.calls td:nth-child(4)::before{content:"\B7";padding:0 .45em}
.calls td:nth-child(5){order:6;margin-left:auto;padding-left:.75rem}
.more{gap:2rem 3rem}
.more>*{flex:1 1 15em;min-width:0}
.stats,.stats caption,.stats tbody{display:block}
.stats tr{display:flex;flex-wrap:wrap;align-items:baseline;gap:0 1rem}
.stats th{flex:1 1 auto;padding-right:0}
.stats td{margin-left:auto;padding-left:0}
dl{grid-template-columns:repeat(auto-fill,minmax(min(100%,7em),1fr));gap:.35rem 1.5rem}
}
@media screen and (max-width:19em){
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
.calls td:nth-child(5){letter-spacing:.25em;print-color-adjust:exact}
abbr,dt{padding:0;margin:0;background:none;color:#000;font-weight:700}
abbr{margin-right:.25em}
.more{margin-top:1rem;gap:1rem 3rem}
.more>*{break-inside:avoid}
}
)";

std::string StyleSheet(const std::array<uint8_t, 12>& colours) {
    return ":root{color-scheme:light dark;" + SchemeVariables(kLight, colours) +
           "}\n@media (prefers-color-scheme:dark){:root{" + SchemeVariables(kDark, colours) + "}}\n" + std::string(kStyle);
}

// Base64 (RFC 4648): the icon's SVG in an attribute, with no quote, angle
// bracket or address left in the page's text.
std::string Base64(std::string_view bytes) {
    static constexpr std::string_view kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t group = 0;
        for (size_t k = 0; k < 3; ++k)
            group = (group << 8) | (i + k < bytes.size() ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        for (size_t k = 0; k < 4; ++k)
            out += k <= bytes.size() - i ? kDigits[(group >> (18 - 6 * k)) & 0x3F] : '=';
    }
    return out;
}

// The square of the heading as the tab's icon, in each scheme's colour.
// It is in the page itself, so no browser asks the server for
// /favicon.ico.
std::string Icon(const std::array<uint8_t, 12>& colours) {
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 16 16\"><style>rect{fill:" +
                      CssHex(AccentColour(kLight, colours, kSquare)) + "}@media (prefers-color-scheme:dark){rect{fill:" +
                      CssHex(AccentColour(kDark, colours, kSquare)) +
                      "}}</style><rect x=\"2\" y=\"2\" width=\"12\" height=\"12\"/></svg>";
    return "<link rel=\"icon\" href=\"data:image/svg+xml;base64," + Base64(svg) + "\">\n";
}

// What a search engine shows under the page's title.
std::string Description(std::string_view title) {
    std::string out = "<meta name=\"description\" content=\"";
    AppendHtmlText(out, title);
    return out + ": who called today and yesterday, what each caller did, and the board's statistics.\">\n";
}

void AppendCp437(std::string& out, std::string_view cp437) { AppendHtmlText(out, Cp437ToUtf8(cp437)); }

std::string Time(const std::string& datetime, const std::string& shown) {
    return "<time datetime=\"" + datetime + "\">" + shown + "</time>";
}

void AppendActivities(std::string& out, std::string_view letters) {
    for (size_t bit = 0; bit < letters.size(); ++bit) {
        if (letters[bit] == '-') out += '-';
        else out += "<abbr title=\"" + ActivityName(bit) + "\">" + letters[bit] + "</abbr>";
    }
}

void AppendCaller(std::string& out, const CallLogRecord& record, bool useAliases) {
    CallerCells cells = BuildCallerCells(record, useAliases);
    out += "<tr><th scope=\"row\">";
    AppendCp437(out, cells.name);
    out += "</th><td>";
    AppendCp437(out, cells.location);
    out += "</td><td>" + cells.node + "</td><td>" + cells.baud + "</td><td>";
    AppendActivities(out, cells.activity);
    out += "</td><td>" + cells.logon + "</td><td>" + cells.logoff + "</td></tr>\n";
}

std::string CallsTable(const WebData& d) {
    const std::vector<ListedCall>& calls = d.callers.calls;
    if (calls.empty()) return "<p>No calls to list.</p>\n";
    std::string out =
        "<table class=\"calls\">\n<caption>Last callers, newest first</caption>\n"
        "<thead><tr><th scope=\"col\">Name</th><th scope=\"col\">Location</th><th scope=\"col\">Node</th>"
        "<th scope=\"col\">Baud</th><th scope=\"col\">Did what</th><th scope=\"col\">Log on</th>"
        "<th scope=\"col\">Log off</th></tr></thead>\n";
    out.reserve(out.size() + calls.size() * 400);
    for (size_t i = 0; i < calls.size(); ++i) {
        const ListedCall& call = calls[i];
        if (i == 0 || call.day != calls[i - 1].day) {
            if (i > 0) out += "</tbody>\n";
            bool today = call.day == CallDay::Today;
            const LocalTime& date = today ? d.times.today : d.times.yesterday;
            out += std::string("<tbody>\n<tr><th scope=\"rowgroup\" colspan=\"7\">") + (today ? "Today " : "Yesterday ") +
                   Time(IsoDate(date), LongDate(date)) + "</th></tr>\n";
        }
        AppendCaller(out, call.record, d.useAliases);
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

std::string Key() {
    std::string out = "<section aria-labelledby=\"key\">\n<h2 id=\"key\">Did what</h2>\n<dl>\n";
    for (size_t bit = 0; bit < kLegendEntries.size(); ++bit)
        out += std::string("<div><dt>") + kLegendEntries[bit].key + "</dt><dd>" + ActivityName(bit) + "</dd></div>\n";
    return out + "</dl>\n</section>\n";
}

// The board's history under the statistics, where the run keeps one that
// holds calls, with the rules of its charts.
std::string HistoryPart(const WebData& d) { return d.history ? HistorySectionHtml(*d.history, d.useAliases) : ""; }
std::string_view HistoryStyle(const WebData& d) { return d.history ? HistoryChartsStyle() : ""; }

}  // namespace

std::string ComposeHtmlPage(const WebData& d) {
    std::string page =
        HtmlPageStart(d.title, "light dark", StyleSheet(d.callers.bulletin.colours) + std::string(HistoryStyle(d)));
    // This page's own lines of the head, after those every page has.
    page.insert(page.rfind("</head>"), Description(d.title) + Icon(d.callers.bulletin.colours));
    page += "<header>\n<h1>";
    AppendHtmlText(page, d.title);
    page += "</h1>\n<p>Updated " +
            Time(IsoDateTime(d.times.updated), LongDate(d.times.updated) + " at " + ClockTime(d.times.updated)) +
            "</p>\n</header>\n<main>\n";
    page += CallsTable(d);
    page += "<div class=\"more\">\n" + StatisticsTable(d) + Key() + "</div>\n";
    page += HistoryPart(d);
    page += "</main>\n</body>\n</html>\n";
    return page;
}

}  // namespace vd
