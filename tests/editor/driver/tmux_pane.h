#pragma once

// A program in a real terminal: a private tmux server with one 80 x 25
// pane, keys sent as a user types them and the screen read back with its
// colours.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vd::test {

bool TmuxAvailable();

// One screen as tmux shows it: the text of each cell and its PC colours.
struct PaneScreen {
    struct Cell {
        std::string text = " ";  // UTF-8 of one character
        int fg = 7;              // PC colour 0-15
        int bg = 0;
    };
    std::vector<std::vector<Cell>> rows;  // 25 rows of 80 cells
    int cursorColumn = 0, cursorRow = 0;  // from 1

    // Row r (from 1) as UTF-8, trailing blanks kept.
    std::string Row(int r) const;
    // Text from (column, row) on, length characters.
    std::string Text(int column, int row, int length) const;
    const Cell& At(int column, int row) const { return rows.at(row - 1).at(column - 1); }
    std::string All() const;  // every row without its trailing blanks
};

// Turns `capture-pane -p -e` output into cells; SGR colours of 8, 16 or 256
// colour terminals (bold as bright) become PC colours.
PaneScreen ParseCapture(const std::string& capture);

class TmuxPane {
public:
    // Runs command (a shell command line) in dir. When it ends, the shell
    // writes its exit status to a file and the pane stays open, showing
    // what the program left on the normal screen.
    TmuxPane(const std::filesystem::path& dir, const std::string& command);
    ~TmuxPane();
    TmuxPane(const TmuxPane&) = delete;
    TmuxPane& operator=(const TmuxPane&) = delete;

    // tmux key names ("Escape", "F10", "Up", "M-e", "C-c") or, literal,
    // text typed character by character.
    void Keys(const std::vector<std::string>& names);
    void Type(const std::string& text);

    PaneScreen Screen() const;
    // Waits until the screen satisfies the test; the last screen either way.
    PaneScreen WaitFor(const std::function<bool(const PaneScreen&)>& test,
                       std::chrono::milliseconds timeout = std::chrono::seconds(15)) const;
    PaneScreen WaitForText(const std::string& text,
                           std::chrono::milliseconds timeout = std::chrono::seconds(15)) const;
    // The exit status once the program has ended.
    std::optional<int> WaitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(15)) const;
    // The program rang the terminal's bell since the pane started.
    bool BellRang() const;
    // tmux's view of the pane's terminal modes ("cursor_flag=1 ...").
    std::string Modes() const;

private:
    std::string Tmux(const std::string& args) const;

    std::string socket_;
    std::string socketPath_;
    std::filesystem::path statusFile_;
};

}  // namespace vd::test
