/*
 * Runs the converter from the command line: the arguments fill a ConverterOptions, a BoardRun is
 * set up for the chosen user, and RunConverter does the conversion. Parsing comes first, so a run
 * that ends at the command line, or is refused for a stray parameter, never constructs the
 * BoardRun or reaches a file operation of the conversion.
 */
#include <iostream>
#include <string>
#include <vector>

#include "common/board_run.h"
#include "common/command_line.h"
#include "converter/converter.h"
#include "platform/file_system.h"
#include "platform/program_guard.h"

namespace {

// Built on the first call and then shared, so parsing and the refusal of a parameter work from the
// same text.
const vd::ProgramUsage& ConverterUsage() {
    static const vd::ProgramUsage usage{
        "vdconv",
        {"vdconv [OPTION]..."},
        {"Converts VARDO.CFG in the current directory from the text of release 0.31 to",
         "the record of release 0.40, keeping the old text as VARDOOLD.CFG.",
         "Any other parameter is refused, and nothing is converted."},
        {},
        {"  0                 the configuration was converted, or already was (then",
         "                    nothing was done)",
         "  2-5, 100, 101     a file operation failed: the DOS error number (5 also when",
         "                    the account's rights could not be taken, or others than",
         "                    root may write the configuration of a root run)",
         "  64                an unknown option or parameter; nothing was done",
         "  65                VARDO.CFG is longer than a text configuration of release",
         "                    0.31 can be; nothing was done",
         "  70                an internal error, named on standard error",
         "  75                another run used VARDO.CFG for 60 seconds; nothing was done"},
    };
    return usage;
}

}  // namespace

int main(int argc, char** argv) {
    return vd::GuardedMain([&] {
        vd::ConverterOptions options;
        // The handlers write into options by reference, so options is declared first and is read
        // only after parsing.
        const std::vector<vd::LongOption> longOptions = {
            {"--quiet", "", "nothing on standard output when all goes well",
             [&](std::string_view) {
                 options.quiet = true;
                 return std::string();
             }},
            vd::UserOption(options.user),
        };
        const vd::ParsedCommandLine commandLine = vd::ParseCommandLine(
            std::vector<std::string>(argv + 1, argv + argc), ConverterUsage(), longOptions, std::cout, std::cerr);
        // Any outcome but Run ends here with the exit code that belongs to it.
        if (commandLine.action != vd::CommandLineAction::Run) return vd::CommandLineExitCode(commandLine);
        // vdconv takes no parameters: whatever else is given was meant for
        // something else, and a one-shot conversion must not start on a guess.
        if (!commandLine.rest.empty())
            return vd::RefuseParameter(ConverterUsage(), commandLine.rest.front(), std::cerr, longOptions);
        // board is given references to fileSystem and identity, so both are declared before it and
        // destroyed after it.
        vd::PosixFileSystem fileSystem;
        vd::PosixIdentityCalls identity;
        vd::BoardRun board(fileSystem, identity, {options.user}, std::cerr);
        // With openConfig set, RunConverter opens the old configuration through the board instead
        // of looking it up by name; board stays in scope until the conversion has returned.
        options.openConfig = board.Opener();
        return vd::RunConverter(fileSystem, std::cout, std::cerr, options);
    });
}
