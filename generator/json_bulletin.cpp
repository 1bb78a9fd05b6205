/*
 * Writes the JSON output by joining text, without a JSON library, so the commas and line ends are
 * kept right by hand. ComposeJsonBulletin sets down the fixed members, calls Caller for each
 * listed call, adds the statistics and ends with the optional history and network members. Strings
 * that come from the data pass through Quoted or QuotedCp437, which escape them; the fixed keys
 * and words are written directly. Nothing is read or counted here: the values come ready in
 * WebData.
 */
#include "generator/json_bulletin.h"

#include "generator/bulletin_layout.h"
#include "generator/caller_line.h"
#include "generator/json_network.h"
#include "generator/json_text.h"
#include "platform/cp437.h"

namespace vd {

namespace {

constexpr int kFormatVersion = 1;

// A JSON string of UTF-8 text, as every member writes one (json_text.h).
std::string Quoted(std::string_view utf8) { return JsonString(utf8); }

// A caller's text, whole, with its control bytes as the bulletins show them.
std::string QuotedCp437(std::string_view cp437) { return Quoted(Cp437ToUtf8(ShownText(cp437))); }

// A caller's object; the members of the columns the web outputs leave out
// (--web-hide) are not there.
std::string Caller(const ListedCall& call, const CallerColumns& columns, const LogTimes& times) {
    const CallLogRecord& r = call.record;
    std::string out = "    {\n";
    // Each optional member brings its own comma and line end, so leaving one out keeps the object
    // valid. This works because "calls" is always there as the last member, without a comma.
    if (columns.node) out += "      \"node\": " + std::to_string(r.Node) + ",\n";
    out += "      \"name\": " + QuotedCp437(columns.useAliases ? r.Alias.text : r.Name.text) + ",\n";
    if (columns.location) out += "      \"location\": " + QuotedCp437(r.Location.text) + ",\n";
    // The type varies: a number for a rate, the string "Local" for a stored 0.
    if (columns.baud) out += "      \"baud\": " + (r.Baud == 0 ? std::string("\"Local\"") : std::to_string(r.Baud)) + ",\n";
    out += "      \"activities\": [";
    bool first = true;
    // Bit 0 is the first legend entry, so an Activity of 5 (bits 0 and 2) lists the first and
    // third names. Bits beyond the legend are ignored, and no bit set gives an empty array.
    for (size_t bit = 0; bit < kLegendEntries.size(); ++bit) {
        if (!((r.Activity >> bit) & 1)) continue;
        out += (first ? "" : ", ") + Quoted(ActivityName(bit));
        first = false;
    }
    out += "],\n";
    out += "      \"logon\": " + Quoted(TimeText(r.LogonTime)) + ",\n";
    out += "      \"logoff\": " + Quoted(TimeText(r.LogoffTime)) + ",\n";
    // A call is dated by the log it stands in: "day" and "date" come from the same choice and
    // can't disagree.
    bool today = call.day == CallDay::Today;
    out += "      \"day\": " + Quoted(today ? "today" : "yesterday") + ",\n";
    out += "      \"date\": " + Quoted(IsoDate(today ? times.today : times.yesterday)) + ",\n";
    out += "      \"calls\": " + std::to_string(call.calls) + "\n";
    out += "    }";
    return out;
}

// The history's series as numbers, with --history: its member after the
// statistics ("history": null while it holds no call, or cannot be read).
std::string HistoryMember(const WebData& w) {
    // An empty string leaves the member out altogether, which tells a run without a history from
    // one whose history has nothing to show (null).
    if (!w.keepsHistory) return "";
    // The comma that ends the statistics comes with this member, since the statistics close
    // without one.
    if (!w.history) return ",\n  \"history\": null";
    const HistorySeries& h = *w.history;
    // A month as "2024-06", with leading zeros, so that the texts sort in order of time.
    auto month = [](CallMonth m) {
        char text[16];
        std::snprintf(text, sizeof text, "%04d-%02u", static_cast<int>(m.year()), static_cast<unsigned>(m.month()));
        return Quoted(text);
    };
    // [ items ], one a line
    auto list = [](const auto& items, auto item) {
        // Takes the items and a function that turns one into JSON text. The separator goes before
        // each item but the first, so no comma is left at the end; no items give "[]" on one line.
        std::string out = "[";
        for (size_t i = 0; i < items.size(); ++i) out += (i ? ",\n      " : "\n      ") + item(items[i]);
        return out + (items.empty() ? "]" : "\n    ]");
    };
    std::string out = ",\n  \"history\": {\n";
    out += "    \"firstDay\": " + Quoted(DateText(h.start)) + ",\n";
    out += "    \"lastDay\": " + Quoted(DateText(h.anchor)) + ",\n";
    out += "    \"perDay\": " + list(h.perDay, [](const DayCount& d) {
        return "{\"date\": " + Quoted(DateText(d.day)) + ", \"calls\": " + std::to_string(d.calls) + "}";
    }) + ",\n";
    out += "    \"perMonth\": " + list(h.perMonth, [&](const MonthCount& m) {
        return "{\"month\": " + month(m.month) + ", \"calls\": " + std::to_string(m.count) + "}";
    }) + ",\n";
    out += "    \"hourDays\": " + std::to_string(h.hourDays) + ",\n";
    out += "    \"logonsByHour\": [";
    // The place in the array is the hour, so hours without a logon must keep their 0.
    for (size_t hour = 0; hour < h.logonsByHour.size(); ++hour) out += (hour ? ", " : "") + std::to_string(h.logonsByHour[hour]);
    out += "],\n";
    out += "    \"topCallers\": " + list(h.topCallers, [&](const TopCaller& c) {
        // The same choice of alias or real name as in the callers' objects, so that "names" at the
        // top of the document holds for this list too.
        return "{\"name\": " + QuotedCp437(w.columns.useAliases ? c.alias : c.name) + ", \"calls\": " + std::to_string(c.calls) + "}";
    }) + ",\n";
    out += "    \"newUsers\": " + list(h.newUsers, [&](const MonthCount& m) {
        return "{\"month\": " + month(m.month) + ", \"users\": " + std::to_string(m.count) + "}";
    }) + "\n";
    // No line end after the brace: the composer adds either the comma before the network or the
    // end of the document.
    return out + "  }";
}

}  // namespace

std::string ComposeJsonBulletin(const WebData& w) {
    std::string out = "{\n";
    out += "  \"format\": \"vardo-last-callers\",\n";
    out += "  \"version\": " + std::to_string(kFormatVersion) + ",\n";
    out += "  \"title\": " + Quoted(ShownText(w.title)) + ",\n";
    // Tells a reader which kind of name the document holds, as "name" itself is the same key for
    // both.
    out += std::string("  \"names\": ") + (w.columns.useAliases ? "\"aliases\"" : "\"real\"") + ",\n";
    out += "  \"updated\": " + Quoted(IsoDateTime(w.times.updated)) + ",\n";
    out += "  \"callers\": [";
    const std::vector<ListedCall>& calls = w.callers.calls;
    // The order of the list is kept, and with it the order of the bulletin's rows.
    for (size_t i = 0; i < calls.size(); ++i) out += (i ? ",\n" : "\n") + Caller(calls[i], w.columns, w.times);
    out += calls.empty() ? "],\n" : "\n  ],\n";

    // Quick mode leaves the user base unread: those numbers are unknown, not 0.
    auto extended = [&](int32_t value) { return w.quickMode ? std::string("null") : std::to_string(value); };
    const CallStats& s = w.stats;
    out += "  \"statistics\": {\n";
    out += "    \"todayCalls\": " + std::to_string(s.TodayCalls) + ",\n";
    out += "    \"yesterdayCalls\": " + std::to_string(s.YesterdayCalls) + ",\n";
    out += "    \"totalCalls\": " + extended(s.TotalCalls) + ",\n";
    out += "    \"messagesPosted\": " + extended(s.MessagesPosted) + ",\n";
    out += "    \"uploads\": " + extended(s.Uploads) + ",\n";
    out += "    \"downloads\": " + extended(s.Downloads) + ",\n";
    out += "    \"uploadsKB\": " + extended(s.UploadsKB) + ",\n";
    out += "    \"downloadsKB\": " + extended(s.DownloadsKB) + "\n";
    // Left without a comma or line end, because both members that may follow begin with their own.
    out += "  }";
    out += HistoryMember(w);
    // Without a network reading the member is absent; a reading that failed still gets one, as
    // null.
    if (w.network) out += ",\n" + JsonNetworkMember(*w.network);
    out += "\n}\n";
    return out;
}

}  // namespace vd
