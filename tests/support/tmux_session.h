#pragma once

// A program in a real terminal: a private tmux server (its own socket, no
// user configuration) with one window of the given size, keys sent as a
// user types them, and the screen read back as text or, with its colours,
// as cells.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace vd::test {

// Skips the test where tmux is not installed.
#define SKIP_WITHOUT_TMUX() \
    if (!::vd::test::TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed"

// The command for a TmuxSession that runs one of the built programs in dir:
// a script (dir/.run.sh) that runs `before`, then the program with the
// arguments (shell words, redirections too), and then writes
// "END rc=<exit code> stty=same" ("changed" when the terminal's modes did
// not come back as they were) and stays, so that the pane keeps what the
// program left.
std::string ProgramScript(const TempDir& dir, const std::string& program, const std::string& arguments = "",
                          const std::string& before = "");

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

// Turns `capture-pane -p -e` output into 80 x 25 cells; SGR colours of 8,
// 16 or 256 colour terminals (bold as bright) become PC colours.
PaneScreen ParseCapture(const std::string& capture);

// The program runs in the pane; when it ends, the pane stays open, showing
// what the program left on the normal screen (and, with keepExitStatus, its
// exit status is kept). The server is killed when the object goes away.
class TmuxSession {
public:
    struct Options {
        int columns = 80;
        int rows = 25;
        std::string term = "tmux-256color";           // TERM inside the pane
        std::map<std::string, std::string> env;       // for the shell in the pane
        std::filesystem::path cwd;                    // where the command starts; empty: here
        bool keepExitStatus = false;                  // for WaitForExit
    };

    // The tmux program, or empty when it is not installed.
    static std::filesystem::path TmuxPath();
    static bool Available() { return !TmuxPath().empty(); }

    // Runs the shell command (sh -c) in the pane, with LC_ALL=C.UTF-8,
    // ESCDELAY=25 unless the options set it, and the options' environment
    // exported.
    TmuxSession(const std::string& command, const Options& options);
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // Input all at once, as fast as tmux delivers it.
    void SendKeys(const std::vector<std::string>& keys);  // tmux key names: Up, C-c, M-e, ...
    void SendLiteral(const std::string& text);            // UTF-8 text as typed
    void SendBytes(const std::string& bytes);             // raw bytes (escape sequences)
    // Input one key at a time, as a user types: an Esc and the next key
    // never run together into an Alt key.
    void Keys(const std::vector<std::string>& names);     // tmux key names
    void Type(const std::string& text);                   // literal characters

    std::string Screen() const;             // the visible rows, without colours
    std::string History() const;            // the rows scrolled off the top, then the visible ones
    std::string ScreenWithColours() const;  // with SGR sequences
    PaneScreen Cells() const;               // the visible rows as cells, with the cursor
    std::string Format(const std::string& format) const;  // display-message -p
    // Appends everything the program writes to the terminal from now on to the file.
    void RecordOutput(const std::filesystem::path& file);
    int PanePid() const;
    // The program rang the terminal's bell since the pane started.
    bool BellRang() const;
    // tmux's view of the pane's terminal modes ("cursor_flag=1 ...").
    std::string Modes() const;
    // Resizes the window as a user drags its corner; the program gets SIGWINCH.
    void Resize(int columns, int rows);

    // Polls the screen until the predicate holds; false on timeout.
    bool WaitFor(const std::function<bool(const std::string& screen)>& ready,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    bool WaitForText(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // The same on cells; the last screen either way.
    PaneScreen WaitForCells(const std::function<bool(const PaneScreen&)>& ready,
                            std::chrono::milliseconds timeout = std::chrono::seconds(15)) const;
    PaneScreen WaitForCellsText(const std::string& text,
                                std::chrono::milliseconds timeout = std::chrono::seconds(15)) const;
    // The command's exit status once it has ended (with keepExitStatus).
    std::optional<int> WaitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(15)) const;

private:
    std::string Tmux(const std::vector<std::string>& args) const;

    std::string socket_;
    std::filesystem::path socketPath_;
    TempDir statusDir_;  // the exit status, out of the test's directories
};

}  // namespace vd::test
