#pragma once

// The long options of vardo, beyond the DOS switches: extra outputs for
// today's uses, filters of the listed calls and the board's name. They are
// recognised wherever they stand; everything else is left for the DOS
// switches (-A, -Q), which see only what remains.

#include <optional>
#include <string>
#include <vector>

#include "call_filters.h"

namespace vd {

struct LongOptions {
    std::optional<std::string> htmlFile;  // host paths, as given
    std::optional<std::string> jsonFile;
    std::optional<std::string> textFile;
    std::optional<std::string> title;  // as given (UTF-8)
    CallFilters filters;               // names converted to CP437
};

struct ParsedArguments {
    LongOptions options;
    std::vector<std::string> rest;  // the arguments that are not ours, in order
    std::string error;              // empty when all was well
};

// "--html FILE" and "--html=FILE" alike. A value is taken as it stands,
// even when it looks like a switch: "--hide -a" hides a caller named -a.
ParsedArguments ParseLongOptions(const std::vector<std::string>& args);

}  // namespace vd
