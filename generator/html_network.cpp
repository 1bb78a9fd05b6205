#include "generator/html_network.h"

#include "generator/html_text.h"
#include "generator/network_bulletin.h"

namespace vd {

namespace {

// Column n: 1 the caller, 2 the board, 3 the location, 4 when. On a phone
// (below 48em, as the calls) the caller and the time share a line, the
// board and the location follow on lines of their own; below 19em (a
// phone with large text) the caller has a line of its own too. A time
// stays on one line, the words after one of no zone may wrap.
constexpr std::string_view kStyle = R"(.network{margin-top:2.5rem}
.network p{color:var(--muted)}
.net{width:100%}
.net thead tr{border-bottom:2px solid var(--rules)}
.net thead th{font-size:.78rem;font-weight:600;letter-spacing:.06em;text-transform:uppercase;white-space:nowrap;color:var(--heads)}
.net tbody tr{border-bottom:1px solid var(--line)}
.net th[scope=row]{font-weight:600;color:var(--name)}
.net th[scope=row],.net td:nth-child(2),.net td:nth-child(3){white-space:pre-wrap;overflow-wrap:anywhere}
.net td:nth-child(3),.net small{color:var(--muted)}
.net td:nth-child(4){font-variant-numeric:tabular-nums}
.net td:nth-child(4)>:first-child{white-space:nowrap}
.net small{font-size:.85em}
@media screen and (max-width:48em){
.net,.net tbody{display:block}
.net thead{position:absolute;width:1px;height:1px;overflow:hidden;clip-path:inset(50%);white-space:nowrap}
.net tr{display:flex;flex-wrap:wrap;align-items:baseline;padding:.5rem 0}
.net tr>*{padding:0}
.net th[scope=row]{flex:1 1 0;min-width:0;margin-right:.75rem}
.net td:nth-child(4){order:1}
.net td:nth-child(2){order:2;flex:1 1 100%}
.net td:nth-child(3){order:3;flex:1 1 100%}
}
@media screen and (max-width:19em){
.net th[scope=row]{flex-basis:100%;margin-right:0}
}
@media print{
.network{margin-top:1rem}
.net tr{break-inside:avoid}
}
)";

void AppendCell(std::string& out, std::string_view tag, std::string_view utf8) {
    out += "<" + std::string(tag) + ">";
    AppendHtmlText(out, utf8);
    out += "</" + std::string(tag.substr(0, tag.find(' '))) + ">";
}

std::string When(const NetworkCaller& caller) {
    const std::string shown = NetworkTimeText(caller.when);
    // Without a zone the time is the calling board's own, and no instant.
    if (!caller.zoneKnown) return "<span>" + shown + "</span> <small>their time</small>";
    return "<time datetime=\"" + IsoDateTime(caller.when) + "\">" + shown + "</time>";
}

}  // namespace

std::string NetworkSection(const NetworkReading& network) {
    std::string out = "<section class=\"network\" aria-labelledby=\"network\">\n<h2 id=\"network\">Across the network</h2>\n";
    if (network.failure) return out + "<p>The network's callers could not be read this time.</p>\n</section>\n";
    if (network.callers.empty()) return out + "<p>No calls from the network yet.</p>\n</section>\n";
    out += "<table class=\"net\" aria-labelledby=\"network\">\n"
           "<thead><tr><th scope=\"col\">Caller</th><th scope=\"col\">Board</th><th scope=\"col\">Location</th>"
           "<th scope=\"col\">When</th></tr></thead>\n<tbody>\n";
    for (const NetworkCaller& caller : network.callers) {
        out += "<tr>";
        AppendCell(out, "th scope=\"row\"", caller.alias);
        AppendCell(out, "td", caller.board);
        AppendCell(out, "td", caller.location);
        out += "<td>" + When(caller) + "</td></tr>\n";
    }
    return out + "</tbody>\n</table>\n</section>\n";
}

std::string_view NetworkStyle() { return kStyle; }

}  // namespace vd
