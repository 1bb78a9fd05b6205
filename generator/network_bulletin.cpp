#include "generator/network_bulletin.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "generator/bulletin_layout.h"
#include "generator/caller_line.h"
#include "platform/cp437.h"

namespace vd {

namespace {

constexpr size_t kCallerWidth = 22, kBoardWidth = 22, kLocationWidth = 19, kWhenWidth = 12;
constexpr size_t kBoardSlot = 6, kMarkSlot = 6;
constexpr char kTheirClock = '*';
constexpr std::array<LegendEntry, 1> kNetworkLegend = {{{kTheirClock, " the calling board's time, its zone not given"}}};
constexpr std::array<std::string_view, 12> kShortMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
static_assert(kCallerWidth + 1 + kBoardWidth + 1 + kLocationWidth + 1 + 1 + kWhenWidth == 79);
static_assert(kNetworkColumnTitles.find("Board") == kCallerWidth + 1 &&
              kNetworkColumnTitles.find("Location") == kCallerWidth + kBoardWidth + 2 &&
              kNetworkColumnTitles.find("When") == 79 - kWhenWidth);

// Text from elsewhere (UTF-8) in a cell: in the PC character set, cut to
// the cell's width, blank filled, and never a byte that would act on a
// terminal (the PC's glyphs for the control bytes, such as U+263A for 01,
// come out of the conversion as those bytes).
std::string Cell(std::string_view utf8, size_t width) {
    std::string text = ShownText(Utf8ToCp437(utf8).substr(0, width));
    text.resize(width, ' ');
    return text;
}

}  // namespace

std::string NetworkTimeText(const LocalTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%d %s %02d:%02d", t.day, kShortMonths[static_cast<size_t>(t.month - 1) % 12].data(),
                  t.hour, t.minute);
    return text;
}

BulletinModel BuildNetworkBulletin(const NetworkReading& reading, const ConfigRecord& config, const VardoOptions& options) {
    BulletinModel m;
    m.title = TitleText(options.title ? Utf8ToCp437(*options.title) : std::string(kNetworkTitleText));
    m.columnTitles = kNetworkColumnTitles;
    m.colours = config.Colours;
    bool theirClock = false;
    for (const NetworkCaller& caller : reading.callers) {
        std::string when = NetworkTimeText(caller.when);
        when.insert(0, kWhenWidth - std::min(kWhenWidth, when.size()), ' ');
        theirClock = theirClock || !caller.zoneKnown;
        BulletinRow row = {
            {Cell(caller.alias, kCallerWidth) + " ", kRowSlot},
            {Cell(caller.board, kBoardWidth), kBoardSlot},
            {" " + Cell(caller.location, kLocationWidth) + " ", kRowSlot},
        };
        // The mark's column is a blank of the location's cell where there is none.
        if (caller.zoneKnown) row.back().text += ' ';
        else row.push_back({std::string(1, kTheirClock), kMarkSlot});
        row.push_back({when, kRowSlot});
        m.rows.push_back(std::move(row));
    }
    if (theirClock) m.legend.assign(kNetworkLegend.begin(), kNetworkLegend.end());
    m.statistics = {{"Network calls ", static_cast<int32_t>(reading.calls), "Boards            ",
                     static_cast<int32_t>(reading.boards)}};
    return m;
}

}  // namespace vd
