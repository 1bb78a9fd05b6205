#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "common/board_run.h"
#include "common/command_line.h"
#include "generator/console.h"
#include "generator/generator.h"
#include "generator/history/history_run.h"
#include "generator/run_clock.h"
#include "generator/vardo_ini.h"
#include "generator/vardo_options.h"
#include "platform/file_system.h"
#include "platform/program_guard.h"
#include "platform/text_out.h"

// Standard output and error are written with write(2): a run on a small
// board takes little longer than the process's start, and iostream's and
// the locale's start-up would add a tenth to it.
int main(int argc, char** argv) {
    vd::TextOut out = vd::StandardOutput(), err = vd::StandardError();
    return vd::GuardedMain([&] {
        vd::VardoOptions options;
        const std::vector<std::string> args(argv + 1, argv + argc);
        const std::vector<vd::LongOption> longOptions = vd::VardoLongOptions(options);
        const vd::ParsedCommandLine commandLine =
            vd::ParseCommandLine(args, vd::VardoUsage(), longOptions, out, err);
        if (commandLine.action != vd::CommandLineAction::Run) return vd::CommandLineExitCode(commandLine);
        if (std::string why = vd::TakeTitleVariable(options, std::getenv("VARDO_TITLE")); !why.empty()) {
            err << "vardo: VARDO_TITLE: " + why + "\n";
            return vd::kExitUsage;
        }
        vd::WallClock clock = vd::SystemClock();
        if (std::string why = vd::TakeSourceDateEpoch(std::getenv("SOURCE_DATE_EPOCH"), clock); !why.empty()) {
            err << "vardo: SOURCE_DATE_EPOCH: " + why + "\n";
            return vd::kExitUsage;
        }
        const std::vector<std::string> warnings =
            vd::IgnoredParameterWarnings(args, vd::VardoUsage(), longOptions, vd::IsVardoSwitch);

        vd::Console console(out, err, isatty(STDOUT_FILENO) != 0, options.quiet);
        vd::PosixFileSystem fileSystem;
        vd::PosixIdentityCalls identity;
        // The short help touches no file of the board.
        std::optional<vd::BoardRun> board;
        if (!vd::AsksForHelp(commandLine.rest)) {
            board.emplace(fileSystem, identity, vd::BoardRunOptions{options.user}, err);
            // Read with the rights and under the lock the run has taken,
            // before anything is written.
            vd::LoadVardoIni(fileSystem, args, longOptions, options);
            if (std::string why = vd::OptionsProblem(options); !why.empty()) {
                err << "vardo: " + why + "\n";
                return vd::kExitUsage;
            }
            // --forget forgets and does nothing else.
            if (!options.history.forget.empty())
                return vd::ForgetCallers(fileSystem, options.history, options.quiet, out, err);
        }
        vd::Generator generator(console, fileSystem, options, clock);
        if (board) generator.OpenConfigurationWith(board->Opener());
        try {
            return generator.Run(commandLine.rest, warnings);
        } catch (const vd::DosError& error) {
            // The runtime error lines follow on a row of their own.
            console.EndOpenRow();
            if (board && board->TookAccountsRights()) throw vd::WithAWayOut(error, options);
            throw;
        } catch (...) {
            console.EndOpenRow();
            throw;
        }
    }, out, err);
}
