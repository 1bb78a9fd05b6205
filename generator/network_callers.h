#pragma once

// The network's last callers as a run reads them ([interbbs] read = yes):
// the calls that the boards of the data echo posted, from the echo's JAM
// base (never written to here), cleaned, deduplicated, without those dated
// in the future, newest first, each with its time on this board's clock
// where the message's date and zone give it.

#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "generator/log_times.h"
#include "generator/network_failure.h"
#include "generator/vardo_options.h"
#include "platform/file_system.h"

namespace vd {

class Console;

struct NetworkCaller {
    // UTF-8, cleaned of colour codes and control characters.
    std::string alias, board, location, system, address;
    // zoneKnown: the call's instant, on this board's clock (its offset
    // from UTC included). Otherwise the time on the calling board's clock,
    // whose zone the message does not name (utcOffset 0, not meant).
    bool zoneKnown = false;
    LocalTime when;
};

struct NetworkReading {
    std::vector<NetworkCaller> callers;  // newest first, at most [interbbs] show
    size_t calls = 0;     // the calls read, before they were cut to show
    size_t boards = 0;    // the boards they called (by name, letter case aside)
    size_t damaged = 0;   // messages or records that could not be read
    size_t future = 0;    // dropped as dated after the run's time
    size_t repeated = 0;  // a MSGID met again
    // The base could not be read at all: why, and the run's exit code.
    // Nothing of the network is shown then.
    std::optional<NetworkFailure> failure;
};

// Reads the newest messages of the base that settings.area names, as at
// now (the run's time, UTC seconds), with the phase on the console. A base
// that is not there reads as no calls; one that cannot be opened or read,
// or is not a JAM base, is a failure, never thrown.
NetworkReading ReadNetwork(FileSystem& fs, Console& console, const InterBbsSettings& settings, std::time_t now);

// The console's line on what was read: "■ Network: 14 calls of 5 boards",
// with what was skipped; CP437.
std::string NetworkSummary(const NetworkReading& reading);

}  // namespace vd
