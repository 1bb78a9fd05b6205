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
        terminal->Close();  // the closing lines go to the normal terminal
        editor.Finish(std::cout);
        return 0;
    });
}
