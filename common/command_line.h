#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_out.h"

namespace vd {

// The exit code of a command line we cannot make sense of (an unknown long
// option, a missing value). No other failure of any of our programs uses it.
inline constexpr int kExitUsage = 64;

// One long option of a program, as its table lists it. Adding an option to
// a program is one entry in that program's table.
struct LongOption {
    std::string_view name;       // "--quiet"
    std::string_view valueName;  // "FILE" when it takes a value ("--html FILE" or "--html=FILE"), else empty
    std::string_view help;       // its line in --help
    // Takes the value (empty for a flag); returns why it is refused, or an
    // empty text when it is accepted.
    std::function<std::string(std::string_view value)> apply;
    // The value may be left out ("--history" or "--history FILE"): then it
    // is the next parameter only when that does not begin with "-" (a
    // switch or another option), or given as "--history=FILE"; without one
    // the option is applied to an empty value.
    bool valueOptional = false;
};

// --user NAME, which every program that works on a board takes: the
// account whose rights the run uses (see TakeBoardOwnersRights). One entry
// for all three, so that they spell and explain it alike.
LongOption UserOption(std::optional<std::string>& user);

// What --help shows of a program besides its long options.
struct ProgramUsage {
    std::string_view name;                    // "vardo", as installed
    std::vector<std::string_view> synopsis;   // lines after "Usage: "
    std::vector<std::string_view> about;      // a few lines of what it does
    std::vector<std::string_view> switches;   // its own switches, already formatted; may be empty
    std::vector<std::string_view> exitCodes;  // already formatted
};

enum class CommandLineAction {
    Run,      // go on with the remaining parameters
    Help,     // --help: usage was written, exit 0
    Version,  // --version: name and release were written, exit 0
    Refused,  // a hint was written to standard error, exit kExitUsage
};

struct ParsedCommandLine {
    CommandLineAction action = CommandLineAction::Run;
    // The parameters that are not long options, in their order: the
    // program's own switches work on these exactly as before.
    std::vector<std::string> rest;
};

// The value an option takes from the parameters after it (args[next]
// onwards): whether it takes the next one.
bool TakesNextParameter(const LongOption& option, const std::vector<std::string>& args, size_t next);

// Takes the long options (every parameter that begins with "--") out of
// args. --help and --version are known to every program. An unknown option
// or a missing value is found before any option is applied; then --help or
// --version, if given, writes to out and nothing is applied; otherwise the
// options are applied in order, and the first value refused stops there.
// Every refusal is reported on err, and the program must then stop.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args, const ProgramUsage& usage,
                                   const std::vector<LongOption>& options, TextOut out, TextOut err);

// The exit code of a parse that ends the program: 0 after --help and
// --version, kExitUsage after a refusal.
inline int CommandLineExitCode(const ParsedCommandLine& parsed) {
    return parsed.action == CommandLineAction::Refused ? kExitUsage : 0;
}

// For a program that takes no other parameters: reports parameter on err
// as the parser reports an unknown option (with the long option it names,
// if it is one with a single dash), and returns kExitUsage.
int RefuseParameter(const ProgramUsage& usage, std::string_view parameter, TextOut err,
                    const std::vector<LongOption>& options = {});

// The lines that warn of the parameters a program ignores, as a DOS
// program ignores what it does not know: a single-dash word that names a
// long option ("-html": did you mean --html?), and each run of other words
// that are neither long options, their values nor one of the program's own
// switches (isSwitch), with a hint at quotes where the run follows an
// option's value ("--title The Cellar BBS"). args are all the parameters,
// as given to ParseCommandLine; words are shown with their control
// characters escaped.
std::vector<std::string> IgnoredParameterWarnings(const std::vector<std::string>& args, const ProgramUsage& usage,
                                                  const std::vector<LongOption>& options,
                                                  const std::function<bool(std::string_view)>& isSwitch);

// The --help text.
std::string UsageText(const ProgramUsage& usage, const std::vector<LongOption>& options);

// "vardo 0.40"
std::string VersionText(std::string_view programName);

}  // namespace vd
