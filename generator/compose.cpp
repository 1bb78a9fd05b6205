#include "generator/compose.h"

#include <optional>
#include <string>

#include "generator/bulletin_layout.h"
#include "generator/bulletin_writers.h"
#include "generator/history/history_bulletin.h"
#include "generator/html_page.h"
#include "generator/json_bulletin.h"
#include "generator/last_callers.h"
#include "platform/cp437.h"

namespace vd {

std::vector<Output> Compose(const Board& board, const ConfigRecord& config, const VardoOptions& options,
                            VardoSwitches switches) {
    const LastCallers callers = BuildLastCallers(board, config, options, switches);
    // The page and the JSON name the board as the sysop wrote it; a page
    // needs a title that says something, so a blank one gives ours.
    const bool ownTitle = options.title && options.title->find_first_not_of(' ') != std::string::npos;
    const std::string title = ownTitle ? *options.title : Cp437ToUtf8(kTitleText.substr(1, kTitleText.size() - 2));
    const HistorySeries* history = board.historySeries ? &*board.historySeries : nullptr;
    const WebData web{callers,     board.stats,         switches.quickMode, switches.useAliases, title,
                      board.times, options.history.on, history};
    // The history bulletin is made only of a history that holds calls;
    // until then its files stay as they are.
    std::optional<BulletinModel> historyBulletin;
    if (history && options.history.bulletin) historyBulletin = BuildHistoryBulletin(*history, config, options, switches);

    std::vector<Output> outputs;
    for (const OutputFile& file : OutputFiles(config, options)) {
        if (file.table == BulletinTable::History && !historyBulletin) continue;
        const BulletinModel& model = file.table == BulletinTable::History ? *historyBulletin : callers.bulletin;
        std::string bytes;
        switch (file.kind) {
            case OutputKind::Ascii: bytes = ComposeAsciiBulletin(model); break;
            case OutputKind::Ansi: bytes = ComposeAnsiBulletin(model); break;
            case OutputKind::Avatar: bytes = ComposeAvatarBulletin(model); break;
            case OutputKind::Text: bytes = ComposeUtf8TextBulletin(model); break;
            case OutputKind::Html: bytes = ComposeHtmlPage(web); break;
            case OutputKind::HtmlTerminal: bytes = ComposeHtmlTerminal(model, title); break;
            case OutputKind::Json: bytes = ComposeJsonBulletin(web); break;
        }
        outputs.push_back({file, std::move(bytes)});
    }
    return outputs;
}

}  // namespace vd
