/*
 * Works out the texts and choices that go into a bulletin model before it is drawn: the title
 * fitted to its fixed width, the statistics rows, the activity names and the slots to show. The
 * functions keep no state and depend only on their arguments and constants.
 */
#include "generator/bulletin_layout.h"

#include "common/short_string.h"
#include "generator/caller_line.h"
#include "platform/cp437.h"

namespace vd {

std::vector<StatsRow> StatisticsRows(const CallStats& s, bool quickMode) {
    std::vector<StatsRow> rows = {{"Today's calls ", s.TodayCalls, "Yesterday's calls ", s.YesterdayCalls}};
    if (!quickMode) {
        rows.push_back({"Total calls   ", s.TotalCalls, "Messages posted   ", s.MessagesPosted});
        rows.push_back({"Uploads       ", s.Uploads, "Downloads         ", s.Downloads});
        rows.push_back({"Uploads KB    ", s.UploadsKB, "Downloads KB      ", s.DownloadsKB});
    }
    return rows;
}

std::string TitleText(std::string_view title) {
    constexpr size_t inner = kTitleText.size() - 2;
    title = title.substr(0, inner);
    // A title of 10 characters in the 41 inside gets left = 15: 16 blanks, the title, then 17
    // blanks, 43 in all. An odd blank goes to the right.
    size_t left = (inner - title.size()) / 2;
    std::string text = RepeatChar(' ', 1 + left);
    text += ShownText(title);
    text += RepeatChar(' ', inner - title.size() - left + 1);
    return text;
}

PcText BulletinTitle(std::string_view utf8Title) { return NearestPcText(utf8Title, kTitleWidth); }

std::vector<std::string> TitleWarnings(const std::optional<std::string>& utf8Title) {
    std::vector<std::string> lines;
    if (!utf8Title) return lines;
    for (const PcReplacement& r : BulletinTitle(*utf8Title).replaced)
        lines.push_back("vardo: the title's " + CharacterName(r) + " is not in the PC character set: the bulletins " +
                        (r.shown.empty() ? std::string("leave it out") : "show \"" + Cp437ToUtf8(r.shown) + "\""));
    return lines;
}

std::string ActivityName(size_t bit) {
    const LegendEntry& entry = kLegendEntries.at(bit);
    // Key 'N' and rest ")ew User " give "New User "; the loop below drops the blank that separates
    // the legend's entries.
    std::string name = entry.key + std::string(entry.rest.substr(1));  // without the ")"
    while (name.ends_with(' ')) name.pop_back();
    return name;
}

std::vector<size_t> ShownSlots(int lineCount, int maxCallers) {
    // The first shown slot, computed in 16 bits as the bulletins always did.
    auto first = static_cast<int16_t>(lineCount - maxCallers + 1);
    if (first < 1) first = 1;
    std::vector<size_t> slots;
    for (int k = lineCount; k >= first; --k) slots.push_back(static_cast<size_t>(k));
    return slots;
}

}  // namespace vd
