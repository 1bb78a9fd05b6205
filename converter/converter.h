#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "common/config_record.h"

namespace vd {

class FileSystem;

inline constexpr std::string_view kConverterBanner = "\xFE Vardo 0.31 => 0.40 configuration file converter";  // CP437
inline constexpr std::string_view kConverterTempName = "VARDO$$$.CFG";
inline constexpr std::string_view kConverterBackupName = "VARDOOLD.CFG";

// VARDO.CFG is longer than a text configuration of release 0.31 can be: it
// is none, and nothing was done.
inline constexpr int kExitNotAnOldConfig = 65;

struct ConverterOptions {
    bool quiet = false;  // no banner: nothing on standard output when all goes well
    std::optional<std::string> user;  // --user: the account whose rights the run uses
    ConfigOpener openConfig;          // VARDO.CFG where the run judged it; by name when empty
};

// One run of vdconv in the current directory: the banner on console, then
// VARDO.CFG (text) becomes VARDO.CFG (record) with the old text kept as
// VARDOOLD.CFG. A VARDO.CFG that already is a record is left alone, with a
// message on errors, and the run succeeds: an upgrade that runs vdconv
// twice has nothing to mend. A failed file operation
// throws DosError and leaves every file as it stands at that point.
// Every file is reached through fs. Returns the exit code.
int RunConverter(FileSystem& fs, std::ostream& console, std::ostream& errors, const ConverterOptions& options);

}  // namespace vd
