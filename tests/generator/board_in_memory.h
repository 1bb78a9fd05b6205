#pragma once

// A run's inputs made in memory, without a disk: the board as ReadBoard
// gives it, made from a description of the BBS's files (vdbbs's format),
// and the configuration and options of a command line.

#include <string>
#include <vector>

#include "common/config_record.h"
#include "generator/board.h"
#include "generator/vardo_options.h"

namespace vd::test {

struct InMemoryRun {
    ConfigRecord config;
    VardoOptions options;
    VardoSwitches switches;
    Board board;
    LocalTime now;  // when Compose makes the outputs: kMadeOnTheDay
};

// The logs last changed at these times (Central European summer time):
// TODAY.BBS on Tuesday 4 June 2024 at 16:33:07, YESTER.BBS on the evening
// before at 22:07.
inline constexpr LocalTime kTodayChanged{2024, 6, 4, 2, 16, 33, 7, 7200};
inline constexpr LocalTime kYesterdayChanged{2024, 6, 3, 1, 22, 7, 0, 7200};
// The outputs made a few minutes after the last call: the page's days are
// today and yesterday.
inline constexpr LocalTime kMadeOnTheDay{2024, 6, 4, 2, 16, 40, 0, 7200};

// args: as vardo's command line, the outputs made at kMadeOnTheDay; every call of the logs is offered in
// reading order (yesterday's, then today's), filtered as the options say
// (--hide-excluded aside).
InMemoryRun MakeRun(const std::string& description, const std::vector<std::string>& args = {});

}  // namespace vd::test
