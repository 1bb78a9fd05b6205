#include "generator/history/history_bulletin.h"

#include <algorithm>

#include "generator/bulletin_layout.h"
#include "generator/history/history_rows.h"

namespace vd {

namespace {

// A run of one character long enough that AVATAR's repeat code (three
// bytes) saves something: a bar, or the blanks up to a column.
bool IsRun(const std::string& text) {
    return text.size() > 3 && std::all_of(text.begin(), text.end(), [&](char c) { return c == text.front(); });
}

std::string HistoryTitle(const VardoOptions& options) {
    // A blank title says nothing: ours, as on the page.
    if (!options.title || options.title->find_first_not_of(' ') == std::string::npos) return std::string(kHistoryTitleText);
    // The title's nearest PC characters, as the last callers' title line
    // shows them, cut to leave room for what the bulletin is.
    const size_t room = kTitleWidth - kHistoryTitleSuffix.size();
    std::string title = BulletinTitle(*options.title).cp437.substr(0, room);
    while (title.ends_with(' ')) title.pop_back();
    return TitleText(title + std::string(kHistoryTitleSuffix));
}

}  // namespace

BulletinModel BuildHistoryBulletin(const HistorySeries& series, const ConfigRecord& config, const VardoOptions& options,
                                   VardoSwitches switches) {
    BulletinModel m;
    m.title = HistoryTitle(options);
    m.rules = false;
    m.colours = config.Colours;
    for (const TextRow& row : HistoryBulletinRows(series, switches.useAliases)) {
        BulletinRow cells;
        for (const TextRun& run : row) cells.push_back({run.text, run.slot, IsRun(run.text)});
        m.rows.push_back(std::move(cells));
    }
    return m;
}

}  // namespace vd
