#include <iostream>
#include <memory>

#include "config_editor.h"
#include "ncurses_terminal.h"
#include "program_guard.h"
#include "screen.h"

int main() {
    return vd::GuardedMain([] {
        auto terminal = std::make_unique<vd::terminal::NcursesTerminal>("VDCONFIG");
        vd::Screen screen(*terminal);
        screen.InitVideo();
        screen.InitScreen();
        screen.InitMouse();
        vd::ConfigEditor editor(screen);
        editor.Edit();
        // The closing lines go to the normal screen, cleared as the form's was.
        terminal->Close(true);
        editor.Finish(std::cout, [&](std::string_view cp437) { return terminal->LocaleText(cp437); });
        return 0;
    });
}
