/*
 * Turns vardo's parameters into a VardoOptions and words the reason when one is refused.
 * VardoLongOptions returns a table whose setters write straight into the caller's VardoOptions; a
 * setter answers with an empty text on success or with the reason of its refusal. Order matters
 * afterwards: TakeTitleVariable yields to a title already set, and OptionsProblem looks at
 * interbbs.read, which no long option sets, so VARDO.INI has to be applied before it.
 * ReadVardoSwitches handles the short switches apart from that table. WithAWayOut serves the end
 * of a run, matching a refused write against the output files the options named.
 */
#include "generator/vardo_options.h"

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <filesystem>

#include "common/pc_text.h"
#include "platform/cp437.h"
#include "platform/dos_error.h"
#include "platform/user_names.h"

namespace vd {

namespace {

// One day in minutes, and itself allowed: --collapse takes 1440 and refuses 1441.
constexpr int kMaxCollapseMinutes = 24 * 60;

// Text from the command line in the PC character set; nullopt when a
// character has no form there (it could never match or show).
std::optional<std::string> ToCp437(std::string_view utf8) {
    std::string text = Utf8ToCp437(utf8, '\0');
    if (text.find('\0') != std::string::npos) return std::nullopt;
    return text;
}

// The title is checked but kept in UTF-8, unlike the names of --hide and --forget, which are
// stored in CP437. A refused value leaves an earlier title as it was.
std::string SetTitle(VardoOptions& options, std::string_view value) {
    if (std::string why = WhyNotTitle(value); !why.empty()) return "the text has " + why;
    options.title = std::string(value);
    return std::string();
}

// The comparison is exact, so "Alias" is refused. Both accepted words give the optional a value:
// "name" stores false, which is not the same as leaving it unset.
std::string SetWebNames(WebChoices& web, std::string_view value) {
    if (value != "alias" && value != "name") return "alias or name expected, not \"" + EscapeControls(value) + "\"";
    web.aliases = value == "alias";
    return std::string();
}

// A list such as "location,node"; every column it names is left out.
std::string SetWebHide(WebChoices& web, std::string_view value) {
    // Work on a copy, so that a list with one bad column changes nothing. The copy starts from the
    // present choices, so a second --web-hide adds to the first.
    WebChoices hidden = web;
    // The bound is <= so that the piece after a last comma is looked at too: "location," comes
    // round again with at == 9, the size, and is refused for its empty column. "location,node"
    // takes 0 to 8, then 9 to 13, and ends with at == 14. An empty value is refused the same way.
    for (size_t at = 0; at <= value.size();) {
        size_t comma = value.find(',', at);
        if (comma == std::string_view::npos) comma = value.size();
        const std::string_view column = value.substr(at, comma - at);
        // Columns must match exactly: "location, node" fails on " node", because blanks are not
        // trimmed here.
        if (column == "location") hidden.hideLocation = true;
        else if (column == "node") hidden.hideNode = true;
        else if (column == "baud") hidden.hideBaud = true;
        else
            return "\"" + EscapeControls(column) + "\" is not a column the web outputs can leave out (location, node, baud)";
        at = comma + 1;
    }
    web = hidden;
    return std::string();
}

}  // namespace

std::string WhyNotTitle(std::string_view utf8) {
    // Characters that are valid UTF-8 but have no place in the PC character set are passed over
    // here; the first piece that is not UTF-8 refuses the title.
    for (const PcReplacement& r : NearestPcText(utf8).replaced)
        if (!r.utf8) return CharacterName(r) + ", which is not UTF-8";
    return std::string();
}

// Stricter than WhyNotTitle: the first replacement of either kind is the answer, so the loop never
// reaches a second round. The --hide and --forget setters call it to explain why ToCp437 gave
// nothing.
std::string WhyNotPcText(std::string_view utf8) {
    for (const PcReplacement& r : NearestPcText(utf8).replaced)
        return CharacterName(r) + (r.utf8 ? ", a character the PC character set does not have" : ", which is not UTF-8");
    return std::string();
}

const ProgramUsage& VardoUsage() {
    // Built at the first call and kept until the program ends, so the returned reference stays
    // good. The exit codes are plain text here: a change to a constant such as kExitBadSettings
    // (78) has to be made in this table as well.
    static const ProgramUsage usage{
        "vardo",
        {"vardo [-A] [-Q] [OPTION]...", "vardo -? | /? | ?"},
        {"Writes the last-callers bulletins LASTCALL.ASC, LASTCALL.ANS and LASTCALL.AVT",
         "from VARDO.CFG in the current directory and the BBS's files."},
        {"  -A, -a            show aliases instead of real names",
         "  -Q, -q            quick mode: do not read the user base, leave out the",
         "                    extended statistics",
         "  -?, /?, ?         (first parameter) show the short help, exit code 249"},
        {"  0                 the bulletins were written",
         "  2-5, 100, 101     a file operation failed: the DOS error number (5 also when",
         "                    the account's rights could not be taken, or others than",
         "                    root may write the configuration of a root run)",
         "  64                an unknown long option or a wrong value; nothing was done",
         "  65                VARDO.CFG is the text of release 0.31: convert it with vdconv",
         "  70                an internal error, named on standard error",
         "  74                the history (VARDO.DB) could not be brought up to date, read",
         "                    or forgotten in, or the calls posted not remembered in it;",
         "                    everything else was done",
         "  75                another run used VARDO.CFG for 60 seconds; nothing was done;",
         "                    or the network's JAM base stayed locked for 30 seconds:",
         "                    nothing was posted, everything else was done",
         "  76                the network's JAM base is damaged; everything else was done",
         "  78                a line of VARDO.INI cannot be used; nothing was done",
         "  249               the short help was shown",
         "  255               VARDO.CFG was not found"},
    };
    return usage;
}

// The setters hold references into options, so options must outlive the returned vector and must
// not be moved to another place while the vector is in use.
std::vector<LongOption> VardoLongOptions(VardoOptions& options) {
    // The inner lambda's reference is bound to the field of options itself, not to this call's
    // parameter, so it stays valid after flag has returned. The same holds for file below.
    auto flag = [](bool& field) {
        return [&field](std::string_view) {
            field = true;
            return std::string();
        };
    };
    auto file = [](std::optional<std::string>& field) {
        return [&field](std::string_view value) {
            // The file is neither opened nor looked for here; the name is stored as given, and a
            // repeated option replaces the earlier name.
            if (value.empty()) return std::string("a file name is needed");
            field = std::string(value);
            return std::string();
        };
    };
    return {
        {"--quiet", "", "nothing on standard output when all goes well", flag(options.quiet)},
        {"--host-release", "RELEASE", "read the BBS's files as release 1.02, or 1.10 to 1.48",
         [&options](std::string_view value) {
             // Assigned before it is checked, so a refused release also clears one set earlier.
             options.hostRelease = ParseHostRelease(value);
             if (!options.hostRelease)
                 return "\"" + std::string(value) + "\" is not a release this program reads (1.02, or 1.10 to 1.48)";
             return std::string();
         }},
        {"--html", "FILE", "also write the callers as a web page that fits any screen", file(options.htmlFile)},
        {"--html-terminal", "FILE", "also write the ANSI bulletin as a terminal shows it", file(options.htmlTerminalFile)},
        {"--json", "FILE", "also write the callers and statistics as JSON", file(options.jsonFile)},
        {"--text", "FILE", "also write the plain bulletin in UTF-8 with LF line ends", file(options.textFile)},
        {"--network-bulletin", "", "also write the network's callers as LASTNET.ASC, .ANS and .AVT",
         flag(options.networkBulletin)},
        {"--title", "TEXT", "the board's name in the title line and the page",
         [&options](std::string_view value) { return SetTitle(options, value); }},
        {"--web-names", "alias|name", "names on the web outputs, whatever -A says",
         [&options](std::string_view value) { return SetWebNames(options.web, value); }},
        {"--web-hide", "COLUMNS", "leave location, node, baud out of the web outputs",
         [&options](std::string_view value) { return SetWebHide(options.web, value); }},
        {"--hide", "NAME", "do not list calls of this name or alias (repeatable)",
         [&options](std::string_view value) {
             std::optional<std::string> name = ToCp437(value);
             if (!name) return "the name has " + WhyNotPcText(value);
             if (value.empty()) return std::string("a name is needed");
             options.filters.hiddenNames.push_back(*name);
             return std::string();
         }},
        {"--hide-local", "", "do not list local calls", flag(options.filters.hideLocal)},
        {"--hide-excluded", "", "do not list users flagged \"exclude user\"", flag(options.filters.hideExcluded)},
        {"--collapse", "MINUTES", "one line for a caller's calls this close together",
         [&options](std::string_view value) {
             // from_chars takes no leading blank or plus sign and reports a number too big for an
             // int through ec. The comparison of end refuses trailing text: "10x" stops at the x.
             // "-5" does parse and is caught by the range check.
             int minutes = -1;
             auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), minutes);
             if (value.empty() || ec != std::errc() || end != value.data() + value.size() || minutes < 0 ||
                 minutes > kMaxCollapseMinutes)
                 return "a number of minutes from 0 to " + std::to_string(kMaxCollapseMinutes) + " expected, not \"" +
                        std::string(value) + "\"";
             options.filters.collapseMinutes = minutes;
             return std::string();
         }},
        {"--history", "FILE", "keep every call in VARDO.DB beside VARDO.CFG (or FILE)",
         [&options](std::string_view value) {
             options.history.on = true;
             // Without a value --history still turns the history on, and a file named by an
             // earlier --history stays in place.
             if (!value.empty()) options.history.file = std::string(value);
             return std::string();
         },
         true},
        {"--history-days", "DAYS", "forget stored calls older than this many days",
         [&options](std::string_view value) {
             int days = 0;
             auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), days);
             if (value.empty() || ec != std::errc() || end != value.data() + value.size() || days < 1 || days > kMaxHistoryDays)
                 return "a number of days from 1 to " + std::to_string(kMaxHistoryDays) + " expected, not \"" +
                        std::string(value) + "\"";
             // Reached only after the check, so a refused number leaves the history as it was.
             // Asking for a limit turns the history on without --history; --history-bulletin and
             // --forget do the same.
             options.history.on = true;
             options.history.keepDays = days;
             return std::string();
         }},
        {"--history-bulletin", "", "also write HISTORY.ASC, .ANS and .AVT from the history",
         [&options](std::string_view) {
             options.history.on = true;
             options.history.bulletin = true;
             return std::string();
         }},
        {"--forget", "NAME", "remove every stored call of this name or alias, and stop",
         [&options](std::string_view value) {
             std::optional<std::string> name = ToCp437(value);
             if (!name) return "the name has " + WhyNotPcText(value);
             // npos comes back for an empty text and for one of blanks alone, so both are refused.
             if (value.find_first_not_of(' ') == std::string_view::npos) return std::string("a name is needed");
             options.history.on = true;
             options.history.forget.push_back(*name);
             return std::string();
         }},
        UserOption(options.user),
    };
}

// The one name serves as both the DOS name and the host path, so messages show the file as the
// user gave it, or as kHistoryFileName.
DosPath HistoryOptions::Path() const {
    const std::string name = file.value_or(std::string(kHistoryFileName));
    return DosPath{name, name};
}

std::string OptionsProblem(const VardoOptions& options) {
    if (options.networkBulletin && !options.interbbs.read)
        return "--network-bulletin needs read = yes and area in [interbbs] of VARDO.INI";
    return std::string();
}

bool IsVardoSwitch(std::string_view arg) { return arg == "-A" || arg == "-a" || arg == "-Q" || arg == "-q"; }

bool IsVardoHelpSwitch(std::string_view arg) { return arg == "-?" || arg == "/?" || arg == "?"; }

// Parameters that are not one of the four switches are skipped without complaint, and a joined
// "-AQ" matches none. IsVardoSwitch lists the same spellings, so a new switch has to go into both.
VardoSwitches ReadVardoSwitches(const std::vector<std::string>& args) {
    VardoSwitches switches;
    for (const std::string& arg : args) {
        if (arg == "-A" || arg == "-a") switches.useAliases = true;
        else if (arg == "-Q" || arg == "-q") switches.quickMode = true;
    }
    return switches;
}

std::string TakeTitleVariable(VardoOptions& options, const char* value) {
    // The null test must stand before *value is read. A title already there wins even when the
    // variable's text would have been refused, because that text is then not checked at all.
    if (options.title || value == nullptr || *value == '\0') return std::string();
    return SetTitle(options, value);
}

DosError WithAWayOut(const DosError& failure, const VardoOptions& options) {
    // A refusal from RunAs concerns taking the account's rights, not writing a file, so advice
    // about a directory would not fit it.
    if (failure.code() != kAccessDenied || failure.op() == FileOp::RunAs) return failure;
    bool output = false;
    // Pointers keep the four optionals from being copied into the list. The name must equal the
    // option's text exactly.
    for (const auto* file : {&options.htmlFile, &options.htmlTerminalFile, &options.jsonFile, &options.textFile})
        output = output || (*file && *file == failure.dosName());
    if (!output) return failure;
    // A bare "calls.html" has an empty parent path, which would leave a gap in the message, so it
    // becomes "."; "/srv/www/calls.html" gives "/srv/www".
    std::filesystem::path directory = std::filesystem::path(failure.dosName()).parent_path();
    if (directory.empty()) directory = ".";
    // Operation, path and code are carried over and only the reason grows, so code() answers as
    // before. geteuid names the account in effect at this moment, so the call belongs where the
    // rights that met the refusal are still held.
    return DosError::WithCode(failure.op(), DosPath{failure.dosName(), failure.hostPath()}, failure.code(),
                              failure.reason() + "; make " + directory.string() + " writable by " +
                                  AccountName(::geteuid()) +
                                  ", or run with --user root where root alone can write the board");
}

}  // namespace vd
