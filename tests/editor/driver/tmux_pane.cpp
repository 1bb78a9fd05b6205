/*
 * Runs a shell command in a detached tmux pane and reads it back by starting one tmux client per
 * request, each through a shell. The constructor picks a socket name that later calls pass on, so
 * a pane talks to its own server and not to the user's. Captured text goes through ParseCapture,
 * which tracks the colour escapes and fills a grid of 25 x 80 cells. Nothing signals a change, so
 * the waiting methods poll the screen or the status file until a deadline.
 */
#include "tmux_pane.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace vd::test {

namespace fs = std::filesystem;

namespace {

// Makes one shell word of s. A single quote inside closes the quoting, adds an escaped quote and
// opens it again: it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// Throws only when the pipe cannot be opened. The command's error output and exit status are
// dropped, so a failed tmux call shows as whatever it printed, often an empty string.
std::string Shell(const std::string& command) {
    std::string out;
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) throw std::runtime_error("popen failed: " + command);
    std::array<char, 4096> buffer;
    size_t n = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
    pclose(pipe);
    return out;
}

// ANSI colour order (black, red, green, yellow, blue, magenta, cyan, white)
// as PC colour numbers.
constexpr int kPcOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Takes 0 to 15. The upper eight are the bright ones: 9, bright red, gives 8 + 4 = 12.
int PcColour(int ansi) { return ansi < 8 ? kPcOfAnsi[ansi] : 8 + kPcOfAnsi[ansi - 8]; }

// Expects the first byte of a character: 0xC2 gives 2, 0xE2 gives 3.
size_t Utf8Length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 6) return 2;
    if ((lead >> 4) == 14) return 3;
    return 4;
}

}  // namespace

bool TmuxAvailable() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

std::string PaneScreen::Row(int r) const {
    std::string out;
    for (const Cell& cell : rows.at(r - 1)) out += cell.text;
    return out;
}

std::string PaneScreen::Text(int column, int row, int length) const {
    std::string out;
    for (int i = 0; i < length; ++i) out += At(column + i, row).text;
    return out;
}

std::string PaneScreen::All() const {
    std::string out;
    for (int r = 1; r <= static_cast<int>(rows.size()); ++r) {
        std::string row = Row(r);
        // On a blank row find_last_not_of returns npos, and npos + 1 is 0, so the whole row goes
        // and its newline stays.
        row.erase(row.find_last_not_of(' ') + 1);
        out += row + "\n";
    }
    return out;
}

PaneScreen ParseCapture(const std::string& capture) {
    PaneScreen screen;
    std::istringstream lines(capture);
    std::string line;
    // Declared outside the line loop: a colour set on one row holds on the next until an escape
    // changes it.
    int fg = -1, bg = -1;  // -1: the terminal's default
    bool bold = false;
    while (std::getline(lines, line) && screen.rows.size() < 25) {
        std::vector<PaneScreen::Cell> row;
        for (size_t i = 0; i < line.size();) {
            if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
                size_t end = line.find_first_of("ABCDEFGHJKSTfmnsu", i + 2);
                // A sequence without its final letter ends the row here.
                if (end == std::string::npos) break;
                // Other escapes are skipped without taking up a cell.
                if (line[end] == 'm') {
                    std::vector<int> params;
                    std::istringstream p(line.substr(i + 2, end - i - 2));
                    std::string item;
                    while (std::getline(p, item, ';')) params.push_back(item.empty() ? 0 : std::atoi(item.c_str()));
                    // ESC[m without a number means the same as ESC[0m, a full reset.
                    if (params.empty()) params.push_back(0);
                    for (size_t k = 0; k < params.size(); ++k) {
                        const int v = params[k];
                        if (v == 0) {
                            fg = bg = -1;
                            bold = false;
                        } else if (v == 1) {
                            bold = true;
                        } else if (v == 22) {
                            bold = false;
                        } else if (v >= 30 && v <= 37) {
                            fg = v - 30;
                        } else if (v >= 90 && v <= 97) {
                            fg = v - 90 + 8;
                        } else if (v == 39) {
                            fg = -1;
                        } else if (v >= 40 && v <= 47) {
                            bg = v - 40;
                        } else if (v >= 100 && v <= 107) {
                            bg = v - 100 + 8;
                        } else if (v == 49) {
                            bg = -1;
                        } else if ((v == 38 || v == 48) && k + 2 < params.size() && params[k + 1] == 5) {
                            (v == 38 ? fg : bg) = params[k + 2] < 16 ? params[k + 2] : -1;
                            // Steps over the 5 and the colour number, which would otherwise be
                            // read as codes themselves: in 38;5;1 the 1 would turn bold on.
                            // Numbers from 16 up count as the default colour.
                            k += 2;
                        }
                    }
                }
                i = end + 1;
                continue;
            }
            const size_t n = Utf8Length(static_cast<unsigned char>(line[i]));
            PaneScreen::Cell cell;
            cell.text = line.substr(i, n);
            // Bold raises the dark colours by 8: red, ANSI 1, is PC 4 and becomes 12, and the
            // default 7 becomes 15.
            int f = fg < 0 ? 7 : PcColour(fg);
            if (bold && f < 8) f += 8;
            cell.fg = f;
            cell.bg = bg < 0 ? 0 : PcColour(bg);
            row.push_back(cell);
            i += n;
        }
        // Short rows are filled with default blanks and long ones cut, so At can rely on 80 cells.
        row.resize(80);
        screen.rows.push_back(row);
    }
    screen.rows.resize(25, std::vector<PaneScreen::Cell>(80));
    return screen;
}

TmuxPane::TmuxPane(const fs::path& dir, const std::string& command) {
    static std::atomic<int> counter{0};
    // The process id separates test programs running at once, the counter the panes within one.
    socket_ = "vdconfig-pane-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    statusFile_ = dir / ".pane-status";
    // The status is written however the command ends, and the sleep keeps the pane open for up to
    // ten minutes so its last screen can be read.
    const std::string script =
        command + "; echo $? > " + Quote(statusFile_.string()) + "; exec sleep 600";
    // The empty configuration keeps the user's tmux settings out. The script is quoted as a whole
    // although it already holds a quoted path, since two shells read it in turn.
    Tmux("-f /dev/null new-session -d -x 80 -y 25 -c " + Quote(dir.string()) + " " + Quote(script));
    // Asked while the server runs, because the destructor needs the path after stopping it.
    socketPath_ = Tmux("display -p '#{socket_path}'");
    while (!socketPath_.empty() && socketPath_.back() == '\n') socketPath_.pop_back();
}

TmuxPane::~TmuxPane() {
    Tmux("kill-server");
    // The server leaves its socket behind.
    std::error_code ec;
    if (!socketPath_.empty()) fs::remove(socketPath_, ec);
}

std::string TmuxPane::Tmux(const std::string& args) const {
    // UTF-8 whatever the caller's locale, so the PC characters come back as sent.
    return Shell("LC_ALL=C.UTF-8 tmux -u -L " + socket_ + " " + args);
}

void TmuxPane::Keys(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        // The name reaches the shell unquoted, so it has to be a plain tmux key name.
        Tmux("send-keys -t 0 " + name);
        // One key at a time, as typed: an Esc and the next key must not run
        // together into an Alt key.
        std::this_thread::sleep_for(std::chrono::milliseconds(name == "Escape" ? 250 : 60));
    }
}

void TmuxPane::Type(const std::string& text) {
    for (char c : text) {
        // With -l tmux takes the character as text, not as a key name.
        Tmux("send-keys -t 0 -l " + Quote(std::string(1, c)));
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
}

PaneScreen TmuxPane::Screen() const {
    PaneScreen screen = ParseCapture(Tmux("capture-pane -p -e -N -t 0"));
    // A second tmux call, so the cursor may be a moment newer than the cells. tmux counts from 0,
    // hence the increments below.
    std::istringstream cursor(Tmux("display -p -t 0 '#{cursor_x} #{cursor_y}'"));
    cursor >> screen.cursorColumn >> screen.cursorRow;
    ++screen.cursorColumn;
    ++screen.cursorRow;
    return screen;
}

PaneScreen TmuxPane::WaitFor(const std::function<bool(const PaneScreen&)>& test,
                             std::chrono::milliseconds timeout) const {
    const auto until = std::chrono::steady_clock::now() + timeout;
    PaneScreen screen = Screen();
    while (!test(screen) && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        screen = Screen();
    }
    return screen;
}

PaneScreen TmuxPane::WaitForText(const std::string& text, std::chrono::milliseconds timeout) const {
    // All() cuts trailing blanks and ends rows with a newline, so text may span rows with "\n".
    return WaitFor([&](const PaneScreen& s) { return s.All().find(text) != std::string::npos; }, timeout);
}

std::optional<int> TmuxPane::WaitForExit(std::chrono::milliseconds timeout) const {
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        std::ifstream in(statusFile_);
        int status = -1;
        // A file that is absent or still empty fails to give a number and is tried again.
        if (in >> status) return status;
        if (std::chrono::steady_clock::now() >= until) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

bool TmuxPane::BellRang() const { return Tmux("display -p -t 0 '#{window_bell_flag}'").starts_with("1"); }

// One line in a fixed order, so the modes of two panes compare as plain strings.
std::string TmuxPane::Modes() const {
    std::string out = Tmux(
        "display -p -t 0 'alternate_on=#{alternate_on} cursor_flag=#{cursor_flag} insert_flag=#{insert_flag} "
        "keypad_cursor_flag=#{keypad_cursor_flag} keypad_flag=#{keypad_flag} mouse_any_flag=#{mouse_any_flag} "
        "mouse_button_flag=#{mouse_button_flag} mouse_standard_flag=#{mouse_standard_flag} "
        "mouse_all_flag=#{mouse_all_flag} mouse_sgr_flag=#{mouse_sgr_flag} origin_flag=#{origin_flag} "
        "wrap_flag=#{wrap_flag}'");
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

}  // namespace vd::test
