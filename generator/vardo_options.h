#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/command_line.h"
#include "common/host_release.h"
#include "generator/call_filters.h"
#include "interbbs/ftn_address.h"
#include "platform/dos_error.h"
#include "platform/host_path.h"

namespace vd {

// The board as the network sees it (VARDO.INI [board]); UTF-8.
struct BoardSettings {
    std::optional<std::string> name;     // also the title when --title is not given
    std::optional<std::string> address;  // telnet address, "bbs.example.org:2323"
    std::optional<std::string> system;   // "Ezycom 1.48 on Linux"
};

// Taking part in the network's last callers (VARDO.INI [interbbs]).
struct InterBbsSettings {
    enum class Names { Alias, Name };

    std::optional<std::string> area;      // the JAM base, without .jhr (a host or DOS path)
    std::string tag = "FSX_DAT";          // the echo's area tag
    std::optional<FtnAddress> address;    // this board's FTN address
    std::optional<std::string> origin;    // the origin line's text (UTF-8)
    std::optional<std::string> echotoss;  // the tosser's echotoss file
    bool post = false;                    // post this board's new listed calls
    bool read = false;                    // read and show the network's calls
    int show = 15;                        // how many of the network's callers to show
    Names names = Names::Alias;           // what a posted call names the caller by
};

// What the outputs for the web (the page, the terminal page, the JSON and
// the text) show of a caller: --web-names and --web-hide. The bulletins
// show what -A says, and every column.
struct WebChoices {
    std::optional<bool> aliases;  // --web-names alias (true) or name; unset: as -A says
    bool hideLocation = false;
    bool hideNode = false;
    bool hideBaud = false;
};

// The history's file when --history names none: beside VARDO.CFG.
inline constexpr std::string_view kHistoryFileName = "VARDO.DB";
inline constexpr int kMaxHistoryDays = 36500;

// What the options ask of the board's history (generator/history/).
struct HistoryOptions {
    bool on = false;                  // --history, --history-days, --history-bulletin or --forget given
    std::optional<std::string> file;  // --history FILE, as given; otherwise kHistoryFileName
    std::optional<int> keepDays;      // --history-days
    std::vector<std::string> forget;  // --forget NAME, in CP437: forget these and do nothing else
    bool bulletin = false;            // --history-bulletin: HISTORY.ASC, .ANS and .AVT

    DosPath Path() const;
};

// What vardo's long options ask for, beside the switches of its own
// (-A, -Q, -?), which the generator reads from the remaining parameters.
struct VardoOptions {
    bool quiet = false;                   // nothing on standard output when all goes well
    std::optional<std::string> htmlFile;  // host paths, as given
    std::optional<std::string> htmlTerminalFile;
    std::optional<std::string> jsonFile;
    std::optional<std::string> textFile;
    bool networkBulletin = false;      // LASTNET.ASC, .ANS and .AVT beside the bulletins
    std::optional<std::string> title;  // as given (UTF-8)
    WebChoices web;
    CallFilters filters;               // names converted to CP437
    std::optional<HostRelease> hostRelease;  // as stated; otherwise recognised from the files
    std::optional<std::string> user;         // --user: the account whose rights the run uses
    BoardSettings board;                     // from VARDO.INI
    InterBbsSettings interbbs;               // from VARDO.INI
    HistoryOptions history;
};

// vardo's --help text apart from the option lines.
const ProgramUsage& VardoUsage();

// vardo's long options, each writing into options. A new option is one
// entry here and, if it needs one, a field of VardoOptions. A value is the
// option's even when it looks like a switch: "--hide -a" hides a caller
// named -a.
std::vector<LongOption> VardoLongOptions(VardoOptions& options);

// What keeps the options from going together once VARDO.INI is read (the
// network's bulletins without the network read), or an empty text.
std::string OptionsProblem(const VardoOptions& options);

// vardo's own switches, as the generator reads them from the parameters
// left after the long options: -A, -a, -Q and -q anywhere, the help
// switches (-?, /?, ?) only as the first.
bool IsVardoSwitch(std::string_view arg);
bool IsVardoHelpSwitch(std::string_view arg);

// What -A and -Q ask for, wherever they stand; a switch given twice is
// given once.
struct VardoSwitches {
    bool useAliases = false;
    bool quickMode = false;
};
VardoSwitches ReadVardoSwitches(const std::vector<std::string>& args);

// What keeps a text from being a title ("the byte \xe9, which is not
// UTF-8"), or an empty text: a title may hold any character, which the
// bulletins show as near as the PC character set allows.
std::string WhyNotTitle(std::string_view utf8);
// What keeps a text from going to the PC character set unchanged (""☃"
// (U+2603), a character the PC character set does not have"), or an empty
// text.
std::string WhyNotPcText(std::string_view utf8);

// The title from the environment variable VARDO_TITLE (value, or null when
// it is unset), taken when --title was not given and the value is not
// empty: a systemd environment file keeps a value's blanks, where the
// words of $VARDO_OPTIONS are split at them. Checked as --title is; returns
// why it is refused, or an empty text.
std::string TakeTitleVariable(VardoOptions& options, const char* value);

// A refused write of an output of --html, --html-terminal, --json or
// --text, for a root run that took an account's rights: the same failure,
// its reason saying what the sysop may do (make the output's directory
// writable by the account, or run where root alone may write the board).
// Any other failure comes back as it is.
DosError WithAWayOut(const DosError& failure, const VardoOptions& options);

}  // namespace vd
