#include <fcntl.h>

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/board_run.h"
#include "common/command_line.h"
#include "common/config_contents.h"
#include "editor/config_editor.h"
#include "editor/screen/screen.h"
#include "platform/file_system.h"
#include "platform/program_exit.h"
#include "platform/program_guard.h"
#include "platform/terminal/terminfo_terminal.h"

namespace {

const vd::ProgramUsage& EditorUsage() {
    static const vd::ProgramUsage usage{
        "vdconfig",
        {"vdconfig [OPTION]..."},
        {"Edits VARDO.CFG in the current directory in a full-screen form (80 x 25),",
         "creating it with the default settings when it is missing."},
        {},
        {"  0                 the form was left, saved or not",
         "  1                 no usable terminal: none, one smaller than 80 x 24, or one",
         "                    that cannot place the cursor or clear the screen",
         "  2-5, 100, 101     a file operation failed before the form: the DOS error",
         "                    number (5 also when the account's rights could not be",
         "                    taken, or others than root may write the configuration",
         "                    of a root run); a failed save keeps the form",
         "  10                a form definition error",
         "  64                an unknown long option; nothing was done",
         "  65                VARDO.CFG is the text of release 0.31: convert it with vdconv;",
         "                    nothing was done",
         "  70                an internal error, named on standard error",
         "  75                another run used VARDO.CFG for 60 seconds; nothing was done",
         "  255               Ctrl-C"},
    };
    return usage;
}

}  // namespace

int main(int argc, char** argv) {
    return vd::GuardedMain([&] {
        const std::vector<std::string> args(argv + 1, argv + argc);
        std::optional<std::string> user;
        const std::vector<vd::LongOption> options = {vd::UserOption(user)};
        const vd::ParsedCommandLine commandLine = vd::ParseCommandLine(args, EditorUsage(), options, std::cout, std::cerr);
        if (commandLine.action != vd::CommandLineAction::Run) return vd::CommandLineExitCode(commandLine);
        // Parameters other than long options are ignored, as they always
        // were, with a word on standard error where the form cannot cover it.
        auto warn = [&] {
            for (const std::string& line : vd::IgnoredParameterWarnings(args, EditorUsage(), options, [](std::string_view) { return false; }))
                std::cerr << line << "\n";
        };

        vd::PosixFileSystem fileSystem;
        vd::PosixIdentityCalls identity;
        vd::BoardRun board(fileSystem, identity, {user}, std::cerr);
        // Before the terminal is touched, and with the account's rights: the
        // form would show the text as rubbish, and saving would write a
        // record over it.
        if (vd::HoldsOldTextConfig(board.OpenConfig(O_RDONLY))) {
            std::cerr << vd::kOldTextConfigMessage << "\n";
            warn();
            return vd::kExitOldTextConfig;
        }
        // The lock is held again while VARDO.CFG is loaded and while it is
        // saved, not while the form is open: a sysop at the form holds no
        // scheduled run up.
        board.lock().Release();
        std::unique_ptr<vd::terminal::TerminfoTerminal> terminal;
        try {
            terminal = std::make_unique<vd::terminal::TerminfoTerminal>("VDCONFIG");
        } catch (vd::ProgramExit& refused) {
            // No usable terminal: an error, which a cron job's mail or a log shows.
            refused.toStandardError = true;
            throw;
        }
        vd::Screen screen(*terminal);
        screen.Start();
        vd::ConfigEditor editor(screen, fileSystem);
        editor.SetBoard(&board);
        try {
            editor.Edit();
        } catch (const vd::ProgramExit& exit) {
            // Ctrl-C. A terminal without a screen of its own would keep the
            // form standing above "^C": it is cleared, as at the other ends.
            if (exit.code == vd::kExitBreak && !terminal->AlternateScreen()) terminal->Close(true);
            throw;
        }
        // The closing lines go to the normal screen, cleared as the form's was.
        terminal->Close(true);
        editor.Finish(std::cout, [&](std::string_view cp437) { return terminal->LocaleText(cp437); });
        std::cout.flush();
        warn();
        return 0;
    });
}
