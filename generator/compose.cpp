#include "generator/compose.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "generator/bulletin_writers.h"
#include "generator/history/history_bulletin.h"
#include "generator/html_page.h"
#include "generator/html_text.h"
#include "generator/json_bulletin.h"
#include "generator/last_callers.h"
#include "generator/network_bulletin.h"

namespace vd {

namespace {

// What the outputs for the web show of a caller: as -A says and every
// column, unless --web-names and --web-hide say otherwise.
CallerColumns WebColumns(const WebChoices& web, VardoSwitches switches) {
    return {web.aliases.value_or(switches.useAliases), !web.hideLocation, !web.hideNode, !web.hideBaud};
}

// The callers page's address as the terminal page links to it, where the
// run writes both; relative paths are taken from the current directory
// only where one of the two is absolute.
std::string AccessibleLink(const VardoOptions& options) {
    if (!options.htmlFile || !options.htmlTerminalFile) return std::string();
    const bool mixed = std::filesystem::path(*options.htmlFile).is_absolute() !=
                       std::filesystem::path(*options.htmlTerminalFile).is_absolute();
    std::error_code ec;
    const std::filesystem::path here = mixed ? std::filesystem::current_path(ec) : std::filesystem::path();
    if (ec) return std::string();
    return RelativeLink(*options.htmlTerminalFile, *options.htmlFile, here.string());
}

}  // namespace

std::vector<Output> Compose(const Board& board, const ConfigRecord& config, const VardoOptions& options,
                            VardoSwitches switches, const LocalTime& now) {
    const CallerColumns bulletinColumns{switches.useAliases};
    const LastCallers callers = BuildLastCallers(board, config, options, switches, bulletinColumns);
    const CallerColumns webColumns = WebColumns(options.web, switches);
    std::optional<LastCallers> ownWebRows;
    if (webColumns != bulletinColumns) ownWebRows = BuildLastCallers(board, config, options, switches, webColumns);
    const LastCallers& webCallers = ownWebRows ? *ownWebRows : callers;
    // The page and the JSON name the board as the sysop wrote it; a page
    // needs a title that says something, so a blank one gives "Last
    // callers".
    const bool ownTitle = options.title && options.title->find_first_not_of(' ') != std::string::npos;
    const std::string_view title = ownTitle ? std::string_view(*options.title) : kUntitledPage;
    const NetworkReading* network = board.network ? &*board.network : nullptr;
    const HistorySeries* history = board.historySeries ? &*board.historySeries : nullptr;
    const WebData web{webCallers, board.stats, switches.quickMode, webColumns, title, board.times, now, network,
                      options.history.on, history};
    const bool networkShown = network && !network->failure;
    const BulletinModel networkModel = networkShown ? BuildNetworkBulletin(*network, config, options) : BulletinModel{};
    // The history bulletin is made only of a history that holds calls;
    // until then its files stay as they are.
    const bool historyShown = history && options.history.bulletin;
    const BulletinModel historyModel = historyShown ? BuildHistoryBulletin(*history, config, options, switches) : BulletinModel{};

    std::vector<Output> outputs;
    for (const OutputFile& file : OutputFiles(config, options)) {
        if (IsNetworkBulletin(file.kind) && !networkShown) continue;
        if (IsHistoryBulletin(file.kind) && !historyShown) continue;
        const BulletinModel& model = callers.bulletin;
        std::string bytes;
        switch (file.kind) {
            case OutputKind::Ascii: bytes = ComposeAsciiBulletin(model); break;
            case OutputKind::Ansi: bytes = ComposeAnsiBulletin(model); break;
            case OutputKind::Avatar: bytes = ComposeAvatarBulletin(model); break;
            case OutputKind::NetworkAscii: bytes = ComposeAsciiBulletin(networkModel); break;
            case OutputKind::NetworkAnsi: bytes = ComposeAnsiBulletin(networkModel); break;
            case OutputKind::NetworkAvatar: bytes = ComposeAvatarBulletin(networkModel); break;
            case OutputKind::HistoryAscii: bytes = ComposeAsciiBulletin(historyModel); break;
            case OutputKind::HistoryAnsi: bytes = ComposeAnsiBulletin(historyModel); break;
            case OutputKind::HistoryAvatar: bytes = ComposeAvatarBulletin(historyModel); break;
            case OutputKind::Text: bytes = ComposeUtf8TextBulletin(webCallers.bulletin); break;
            case OutputKind::Html: bytes = ComposeHtmlPage(web); break;
            case OutputKind::HtmlTerminal:
                bytes = ComposeHtmlTerminal(webCallers.bulletin, {title, AccessibleLink(options)});
                break;
            case OutputKind::Json: bytes = ComposeJsonBulletin(web); break;
        }
        outputs.push_back({file, std::move(bytes)});
    }
    return outputs;
}

}  // namespace vd
