#include <unistd.h>

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "common/board_run.h"
#include "common/command_line.h"
#include "generator/console.h"
#include "platform/file_system.h"
#include "generator/generator.h"
#include "platform/program_guard.h"
#include "generator/vardo_options.h"

int main(int argc, char** argv) {
    return vd::GuardedMain([&] {
        vd::VardoOptions options;
        const vd::ParsedCommandLine commandLine =
            vd::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), vd::VardoUsage(),
                                 vd::VardoLongOptions(options), std::cout, std::cerr);
        if (commandLine.action != vd::CommandLineAction::Run) return vd::CommandLineExitCode(commandLine);

        vd::Console console(std::cout, std::cerr, isatty(STDOUT_FILENO) != 0, options.quiet);
        vd::PosixFileSystem fileSystem;
        vd::PosixIdentityCalls identity;
        // The short help touches no file of the board.
        std::optional<vd::BoardRun> board;
        if (!vd::AsksForHelp(commandLine.rest)) board.emplace(fileSystem, identity, vd::BoardRunOptions{options.user});
        vd::Generator generator(console, fileSystem, options);
        try {
            return generator.Run(commandLine.rest);
        } catch (...) {
            // The runtime error lines follow on a row of their own.
            console.EndOpenRow();
            throw;
        }
    });
}
