#pragma once

// VARDO.INI: the settings a 318-byte VARDO.CFG has no room for, in an
// optional text file beside it. Sections and keys (their letter case
// aside), "key = value" a line, comments after ";" or "#" at a line's
// start and after " ;" within one:
//
//   [board]     name, address (telnet), system
//   [interbbs]  area, tag, address (FTN), origin, echotoss, post, read,
//               show, names
//   [vardo]     any long option of vardo without its dashes ("html =
//               FILE", "hide-local = yes"; "hide" may stand more than once)
//
// The command line wins over [vardo], option by option; [board] name is
// the title when neither names one.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/command_line.h"
#include "generator/vardo_options.h"
#include "platform/file_system.h"

namespace vd {

inline constexpr std::string_view kIniFileName = "VARDO.INI";

// The exit code of a run whose VARDO.INI has a line that cannot be used
// (EX_CONFIG of the BSD convention); nothing was written.
inline constexpr int kExitBadSettings = 78;

struct IniEntry {
    std::string section;  // lower case
    std::string key;      // lower case
    std::string value;    // as written, without the blanks around it
    int line = 0;         // from 1
};

struct IniProblem {
    int line = 0;     // from 1
    std::string why;  // what is wrong with it
};

// The entries of the text in their order, or the first line that is not a
// section, an entry, a comment or blank (or is longer than a line may be).
struct IniText {
    std::vector<IniEntry> entries;
    std::optional<IniProblem> problem;
};
IniText ParseIniText(std::string_view text);

// Checks every entry and sets options from them: [board] and [interbbs]
// into options.board and options.interbbs, [vardo] through the long
// options' own checks, unless args (the command line) give that option.
// The first entry that cannot be used is the problem; nothing is applied
// then.
std::optional<IniProblem> ApplyVardoIni(const std::vector<IniEntry>& entries, const std::vector<std::string>& args,
                                        const std::vector<LongOption>& longOptions, VardoOptions& options);

// What a run calls once, after the command line and before anything is
// written: VARDO.INI in the current directory (found as VARDO.CFG is, its
// name in any letter case, with the rights the run has taken), applied as
// ApplyVardoIni says. No file: nothing changes. A file that is there but
// cannot be read fails as DosError; a bad line ends the run with
// ProgramExit kExitBadSettings and "VARDO.INI, line N: ...".
void LoadVardoIni(FileSystem& fs, const std::vector<std::string>& args, const std::vector<LongOption>& longOptions,
                  VardoOptions& options);

}  // namespace vd
