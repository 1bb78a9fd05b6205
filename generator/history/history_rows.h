#pragma once

// The body of the history bulletin (HISTORY.ASC, .ANS, .AVT) as rows of
// CP437 text, each run of text in one of VARDO.CFG's twelve colour slots,
// for the bulletins' writers to frame with the title line and the prompt:
//
//   Calls per day, the last 30 days                          412 calls
//    31 █                                       ▄
//       █ ▄   ▄ ...                    (5 rows of bars: █ a full cell, ▄ half)
//       ───────────────────────────────────────────────────────────
//        6 May                                              4 Jun
//
//   Busiest hours                      Most frequent callers
//   20:00-21:00  14% ████████          1. Ann Lindqvist            42
//   ...                                ...    (up to 10 rows each)
//
// At most 20 rows (a screen of 24 less the title line, a blank line each
// side and the prompt) of at most 79 columns.

#include <string>
#include <vector>

#include "generator/history/history_series.h"

namespace vd {

struct TextRun {
    std::string text;  // CP437
    size_t slot;       // 1-12
};
using TextRow = std::vector<TextRun>;

inline constexpr size_t kHistoryRows = 20;
inline constexpr size_t kHistoryColumns = 79;

std::vector<TextRow> HistoryBulletinRows(const HistorySeries& series, bool useAliases);

// A row's text without its colours.
std::string PlainText(const TextRow& row);

}  // namespace vd
