#pragma once

#include <iosfwd>
#include <string_view>

namespace vd {

inline constexpr std::string_view kConverterBanner = "\xFE Vardo 0.31 => 0.40 configuration file converter";  // CP437
inline constexpr std::string_view kConverterTempName = "VARDO$$$.CFG";
inline constexpr std::string_view kConverterBackupName = "VARDOOLD.CFG";

// One run of vdconv in the current directory: the banner on console, then
// VARDO.CFG (text) becomes VARDO.CFG (record) with the old text kept as
// VARDOOLD.CFG. A failed file operation throws DosError and leaves every
// file as it stands at that point. Returns the exit code.
int RunConverter(std::ostream& console);

}  // namespace vd
