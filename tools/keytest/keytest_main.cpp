// vdkeytest: the first thing to run when a key does not work in the editor.
// It reads keys and mouse actions exactly as the editor does and lists the
// code and ExtendedKey of each.

#include <cstdio>
#include <deque>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "editor/screen/screen.h"
#include "platform/program_guard.h"
#include "platform/terminal/terminfo_terminal.h"

namespace {

// Lists each key or mouse action on a full screen as it arrives, then prints the whole session to
// standard output once that screen is gone. main reads the options and hands Run to GuardedMain;
// Run loops over one reader, formats each key as a line, and keeps it twice: in a complete log and
// in a short queue that is redrawn after every key.
constexpr std::string_view kUsage =
    "Usage: vdkeytest [--no-mouse]\n"
    "Shows, for each key pressed or mouse action, the code and ExtendedKey that the\n"
    "editor receives. Press Esc twice in a row to quit; Ctrl-C ends at once (exit 255).\n"
    "Ins switches the cursor between the editor's insert (underline) and overwrite\n"
    "(block) shapes.\n"
    "  --no-mouse   do not ask the terminal for mouse reports\n";

constexpr uint8_t kWhite = 15, kGrey = 7, kBlack = 0, kBlue = 1, kYellow = 14, kCyan = 11;
// The log fills rows 6 to 24, which is 19 lines, between the column heading on row 5 and the bar
// on row 25.
constexpr int kFirstLogRow = 6;
constexpr int kLastLogRow = 24;

std::string Pad(std::string text, size_t width) {
    // Cuts longer text as well as filling shorter text, so a row stays within its width and the
    // spaces wipe what a longer line left there.
    text.resize(width, ' ');
    return text;
}

std::string Line(int number, uint8_t code, bool extended) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%5d %6d %9d      ", number, code, extended ? 1 : 0);
    return buffer + vd::KeyName(vd::KeyCode{code, extended});
}

int Run(bool mouse) {
    // Declared outside the block below, so that it outlives the screen and terminal and is printed
    // only after both are destroyed.
    std::vector<std::string> log;
    {
        vd::terminal::TerminfoTerminal terminal("VDKEYTEST", {.mouse = mouse});
        vd::Screen screen(terminal);
        screen.Start();
        vd::DirectVideo& video = screen.Video();
        vd::KeyReader& keys = screen.Keyboard();
        bool insert = true;
        video.UnderlineCursor();

        screen.Console().SetTextBackground(kBlue);
        screen.Console().ClearScreen();
        video.WriteAt(1, 1, kBlack, kGrey, Pad(" VDKEYTEST - the key codes the editor receives", 80));
        video.WriteAt(2, 3, kWhite, kBlue, "Press keys, move or click the mouse. Esc twice in a row quits.");
        video.WriteAt(2, 4, kCyan, kBlue, keys.MouseInstalled() ? "Mouse: reported by this terminal" : "Mouse: not reported by this terminal");
        video.WriteAt(2, 5, kYellow, kBlue, "    #   Code  ExtendedKey  Key");
        video.WriteAt(1, 25, kBlack, kGrey, Pad(" Esc Esc: quit   Ins: cursor shape", 80));
        video.PlaceCursor(2, 25);

        std::deque<std::string> shown;
        bool lastWasEsc = false;
        for (int number = 1;; ++number) {
            const uint8_t code = keys.GetKey();
            // Asked before the next GetKey, so that code and flag describe the same key.
            const bool extended = keys.ExtendedKey();
            const std::string line = Line(number, code, extended);
            log.push_back(line);
            shown.push_back(line);
            // The twentieth line pushes out the first. All visible rows are then redrawn, since
            // each has moved up by one.
            if (shown.size() > kLastLogRow - kFirstLogRow + 1) shown.pop_front();
            int row = kFirstLogRow;
            for (const std::string& text : shown) video.WriteAt(1, static_cast<uint8_t>(row++), kWhite, kBlue, Pad(text, 80));
            // The flag is part of the test because an ordinary character may have the same code.
            if (extended && code == vd::KeyIns) {
                insert = !insert;
                if (insert)
                    video.UnderlineCursor();
                else
                    video.BlockCursor();
            }
            // Any other key in between resets the count: Esc, a, Esc goes on. The closing Esc is
            // already in the log when the loop ends.
            const bool esc = !extended && code == vd::KeyEsc;
            if (esc && lastWasEsc) break;
            lastWasEsc = esc;
        }
    }
    for (const std::string& line : log) std::cout << line << '\n';
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    bool mouse = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Arguments are taken in order, so an unknown one before --help ends with 2 and no help on
        // standard output.
        if (arg == "--help" || arg == "-h" || arg == "-?") {
            std::cout << kUsage;
            return 0;
        }
        if (arg == "--no-mouse") {
            mouse = false;
            continue;
        }
        std::cerr << "vdkeytest: unknown argument '" << arg << "'\n" << kUsage;
        return 2;
    }
    return vd::GuardedMain([mouse] { return Run(mouse); });
}
