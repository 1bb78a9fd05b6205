#pragma once

// The history bulletin (HISTORY.ASC, .ANS and .AVT, --history-bulletin) as
// a model for the bulletins' writers (bulletin_paint.h): the rows of
// history_rows.h under a title line in the last callers' look, in the same
// twelve colours, ending with the same prompt. A screen of 24 rows: the
// title line, an empty line, the 20 rows, an empty line and the prompt;
// the charts draw their own axis, so the table goes without rules.

#include <string_view>

#include "common/config_record.h"
#include "generator/bulletin_model.h"
#include "generator/history/history_series.h"
#include "generator/vardo_options.h"

namespace vd {

inline constexpr std::string_view kHistoryTitleText = " Vardo 0.40 - Call history for Ezycom 1.02 ";
static_assert(kHistoryTitleText.size() == 43, "the title line's columns assume 43 characters");
// After the board's own title (--title), cut to leave room for it.
inline constexpr std::string_view kHistoryTitleSuffix = " - Call history";

BulletinModel BuildHistoryBulletin(const HistorySeries& series, const ConfigRecord& config, const VardoOptions& options,
                                   VardoSwitches switches);

}  // namespace vd
